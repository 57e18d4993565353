// The file layer's promises that hold on every system, each on real files in a temporary folder.
#include "files/file_access.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files.hpp"
#include "files_fixture.hpp"
#include "os_errors.hpp"

namespace quillet::files {
namespace {

using quillet::testing::kFileInTheWay;
using quillet::testing::kFolderInTheWay;
using quillet::testing::kNoSuchFile;
using quillet::testing::read_file;
using quillet::testing::write_file;

// Sorting matters because directory_iterator gives entries in no set order; the expected lists
// below are in byte order, so "backup(1).csv" comes before "backup.csv", since '(' sorts below
// '.'.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(utf8_text(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each write is shorter or longer than the last ("second, longer" is 14 bytes, then "3" is 1), so
// a tail of the older content would show if the file were rewritten in place. The final listing
// shows no temporary file stays beside snippets.json.
TEST_F(Files, ReplaceCreatesOrReplacesTheFileWholeAndLeavesNothingElse) {
  ASSERT_TRUE(replace_file_durably(file, "first"));
  EXPECT_EQ(read_file(file), "first");
  ASSERT_TRUE(replace_file_durably(file, "second, longer"));
  EXPECT_EQ(read_file(file), "second, longer");
  ASSERT_TRUE(replace_file_durably(file, "3"));
  EXPECT_EQ(read_file(file), "3");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"snippets.json"});
}

TEST_F(Files, AFailedReplaceKeepsTheOldFileAndLeavesNothingBehind) {
  write_file(file, "old");
  std::filesystem::create_directory(dir.path() / "folder");
  // Renaming a file over a folder fails after the temporary file is written.
  const FileStatus replaced = replace_file_durably(dir.path() / "folder", "new");
  // The failure has to leave everything as it was: the folder stays empty, only the two original
  // entries remain, and the unrelated file keeps "old".
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().text(), kFolderInTheWay);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"folder", "snippets.json"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
  EXPECT_EQ(read_file(file), "old");

  // A parent folder that does not exist is reported as missing, not as a general failure.
  const FileStatus nowhere = replace_file_durably(dir.path() / "missing" / "file", "new");
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(nowhere.error().is_missing());
}

TEST_F(Files, ReadTakesTheWholeFileAndKeepsThePaddingReadable) {
  const std::string text(100000, 'x');
  write_file(file, text);
  FileBytes bytes;
  // The request is for 64 bytes of padding after 100000 bytes of content. Capacity covers the
  // content and padding is at least what was asked, so a reader may run past the end safely.
  ASSERT_TRUE(read_regular_file(file, 64, bytes));
  EXPECT_EQ(bytes.view(), text);
  EXPECT_GE(bytes.capacity, text.size());
  EXPECT_GE(bytes.padding, 64U);

  // The same buffer serves a smaller file next.
  write_file(file, "small");
  // The buffer still holds 100000 'x' bytes from before. The view must show only the new 5 bytes,
  // so it follows the size of this read, not the buffer's capacity.
  ASSERT_TRUE(read_regular_file(file, 64, bytes));
  EXPECT_EQ(bytes.view(), "small");
}

TEST_F(Files, ReadRefusesAFolderAndNamesAMissingFile) {
  FileBytes bytes;
  // The file does not exist yet. Only after this check is a folder made at the same path, which
  // must read as "not missing".
  const FileStatus missing = read_regular_file(file, 0, bytes);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_missing());
  EXPECT_EQ(missing.error().text(), kNoSuchFile);

  std::filesystem::create_directory(file);
  const FileStatus folder = read_regular_file(file, 0, bytes);
  ASSERT_FALSE(folder);
  EXPECT_FALSE(folder.error().is_missing());
  EXPECT_EQ(folder.error().text(), kFolderInTheWay);
}

TEST_F(Files, NewFilesBesideNeverTakeATakenName) {
  // The second write must not overwrite the first. It moves on to the "-1" suffix, and each file
  // keeps its own bytes.
  const auto first = write_new_file_beside(file, ".kept", "one");
  const auto second = write_new_file_beside(file, ".kept", "two");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, dir.path() / "snippets.json.kept");
  EXPECT_EQ(*second, dir.path() / "snippets.json.kept-1");
  EXPECT_EQ(read_file(*first), "one");
  EXPECT_EQ(read_file(*second), "two");
}

TEST_F(Files, CreateWritesANewFileWholeAndNeverTakesTheNameOfAnything) {
  const auto first = dir.path() / "backup.csv";
  const auto second = dir.path() / "backup(1).csv";
  const auto third = dir.path() / "backup(2).csv";
  // Candidates are tried in order and the first free one is returned. Here neither exists, so the
  // result is first. Next, second becomes a folder, so with first a file and second a folder the
  // call lands on third.
  EXPECT_EQ(create_file_durably({first, second}, "one"), FileResult<std::filesystem::path>(first));
  std::filesystem::create_directory(second);
  EXPECT_EQ(create_file_durably({first, second, third}, "two"),
            FileResult<std::filesystem::path>(third));
  EXPECT_EQ(read_file(first), "one");
  EXPECT_EQ(read_file(third), "two");
  EXPECT_TRUE(std::filesystem::is_empty(second));

  // With every candidate taken, the result is an error that already_exists recognises, not a
  // fallback name.
  const auto all_taken = create_file_durably({first, second, third}, "three");
  ASSERT_FALSE(all_taken);
  EXPECT_TRUE(all_taken.error().already_exists()) << all_taken.error().text();

  const auto nowhere = create_file_durably({dir.path() / "missing" / "file.csv"}, "four");
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(nowhere.error().is_missing()) << nowhere.error().text();
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"backup(1).csv", "backup(2).csv", "backup.csv"}))
      << "no temporary file is left behind";
}

TEST_F(Files, OpenModesAppendTruncateAndRead) {
  write_file(file, "ab");
  {
    // The handle is scoped so that it closes before read_file looks at the whole file. file_size
    // through the appending handle already counts "ab" plus "cd", which is 4.
    auto appending = open_file(file, OpenMode::Append);
    ASSERT_TRUE(appending);
    ASSERT_TRUE(write_all(*appending, "cd"));
    EXPECT_EQ(file_size(*appending).value_or(0), 4U);
  }
  EXPECT_EQ(read_file(file), "abcd");

  {
    auto emptied = open_file(file, OpenMode::CreateOrTruncate);
    ASSERT_TRUE(emptied);
    // Starting at 99 shows that write_all sets the count itself, to the 1 byte written.
    std::size_t written = 99;
    ASSERT_TRUE(write_all(*emptied, "e", &written));
    EXPECT_EQ(written, 1U);
    EXPECT_TRUE(emptied->close());
  }
  EXPECT_EQ(read_file(file), "e");

  auto reading = open_file(file, OpenMode::Read);
  ASSERT_TRUE(reading);
  char buffer[8];
  // The value_or defaults differ on purpose. A failed read gives 0 in the first check and 1 in the
  // second, so an error can never pass for the expected count of 1 byte and then end of file (0).
  EXPECT_EQ(read_some(*reading, buffer, sizeof buffer).value_or(0), 1U);
  EXPECT_EQ(read_some(*reading, buffer, sizeof buffer).value_or(1), 0U);

  const auto missing = open_file(dir.path() / "none", OpenMode::Read);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_missing());
}

TEST_F(Files, ALockIsTakenOnceAndEndsWithItsHandle) {
  const std::filesystem::path lock_path = dir.path() / "instance.lock";
  auto first = open_file(lock_path, OpenMode::Lock, Permissions::OwnerOnly);
  auto second = open_file(lock_path, OpenMode::Lock, Permissions::OwnerOnly);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // A lock held by another handle shows up as a successful false, not as an error.
  EXPECT_EQ(try_lock(*first), FileResult<bool>(true));
  EXPECT_EQ(try_lock(*second), FileResult<bool>(false));
  // Dropping the first handle is enough to free the lock for the second.
  first->reset();
  EXPECT_EQ(try_lock(*second), FileResult<bool>(true));
}

TEST_F(Files, FoldersAreMadeWithTheirParentsAndFilesRemoved) {
  const std::filesystem::path nested = dir.path() / "a" / "b" / "logs";
  ASSERT_TRUE(create_folders(nested));
  // Running it again on a folder that already exists must still succeed.
  ASSERT_TRUE(create_folders(nested)) << "an existing folder is success";
  EXPECT_TRUE(std::filesystem::is_directory(nested));

  write_file(file, "x");
  // A regular file where a parent folder should be gives kFileInTheWay.
  const FileStatus blocked = create_folders(file / "logs");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().text(), kFileInTheWay);

  ASSERT_TRUE(remove_file(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  // Removing a file that is already gone reports missing, so callers can tell this case from a
  // real failure.
  const FileStatus again = remove_file(file);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().is_missing());
}

}  // namespace
}  // namespace quillet::files
