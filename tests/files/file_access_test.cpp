// The file layer's promises, each on real files in a temporary folder.
#include "files/file_access.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files.hpp"
#include "ordinary_user.hpp"
#include "temp_dir.hpp"

namespace quillet::files {
namespace {

using quillet::testing::read_file;
using quillet::testing::TempDir;
using quillet::testing::write_file;

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t permissions_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class Files : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path file = dir.path() / "snippets.json";
};

TEST_F(Files, ReplaceCreatesOrReplacesTheFileWholeAndLeavesNothingElse) {
  ASSERT_TRUE(replace_file_durably(file, "first"));
  EXPECT_EQ(read_file(file), "first");

  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(replace_file_durably(file, "second, longer"));
  EXPECT_EQ(read_file(file), "second, longer");
  EXPECT_EQ(permissions_of(file), 0640U) << "the replaced file's permissions carry over";
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"snippets.json"});
}

TEST_F(Files, AFailedReplaceKeepsTheOldFileAndLeavesNothingBehind) {
  write_file(file, "old");
  std::filesystem::create_directory(dir.path() / "folder");
  // Renaming a file over a folder fails after the temporary file is written.
  const FileStatus replaced = replace_file_durably(dir.path() / "folder", "new");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().text(), "Is a directory (os error 21)");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"folder", "snippets.json"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
  EXPECT_EQ(read_file(file), "old");

  const FileStatus nowhere = replace_file_durably(dir.path() / "missing" / "file", "new");
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(nowhere.error().is_missing());
}

TEST_F(Files, ReadTakesTheWholeFileAndKeepsThePaddingReadable) {
  const std::string text(100000, 'x');
  write_file(file, text);
  FileBytes bytes;
  ASSERT_TRUE(read_regular_file(file, 64, bytes));
  EXPECT_EQ(bytes.view(), text);
  EXPECT_GE(bytes.capacity, text.size());
  EXPECT_GE(bytes.padding, 64U);

  // The same buffer serves a smaller file next.
  write_file(file, "small");
  ASSERT_TRUE(read_regular_file(file, 64, bytes));
  EXPECT_EQ(bytes.view(), "small");
}

struct RefusedKind {
  const char* name;
  int error;
};

class ReadRefuses : public Files, public ::testing::WithParamInterface<RefusedKind> {};

// Both ways of reading: the whole file, and a file opened to be read piece by piece.
TEST_P(ReadRefuses, AnythingButARegularFileWithoutWaiting) {
  const std::string kind = GetParam().name;
  if (kind == "folder") {
    std::filesystem::create_directory(file);
  } else if (kind == "pipe") {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);  // no writer: a blocking open would hang here
  } else if (kind == "device") {
    std::filesystem::create_symlink("/dev/zero", file);  // endless: a read would never finish
  }
  FileBytes bytes;
  const FileStatus read = read_regular_file(file, 0, bytes);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().code, GetParam().error);

  const auto opened = open_file(file, OpenMode::Read);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadRefuses,
                         ::testing::Values(RefusedKind{"folder", EISDIR},
                                           RefusedKind{"pipe", EINVAL},
                                           RefusedKind{"device", EINVAL},
                                           RefusedKind{"missing", ENOENT}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Files, AWriteProtectedFileIsNotReplacedThoughItsFolderIsWritable) {
  write_file(file, "kept");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  quillet::testing::FilesAsOrdinaryUser user(dir.path());
  const FileStatus checked = check_may_write(file);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, EACCES);
  EXPECT_TRUE(check_may_write(dir.path() / "new.json")) << "a missing file may be written";

  const FileStatus replaced = replace_file_durably(file, "new");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().text(), "Permission denied (os error 13)");
  EXPECT_EQ(read_file(file), "kept");
  EXPECT_EQ(permissions_of(file), 0444U);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"snippets.json"});
  EXPECT_TRUE(replace_file_durably(dir.path() / "new.json", "new")) << "the folder is writable";
}

TEST_F(Files, NewFilesBesideNeverTakeATakenNameAndAreTheUsersAlone) {
  const auto first = write_new_file_beside(file, ".kept", "one");
  const auto second = write_new_file_beside(file, ".kept", "two");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, dir.path() / "snippets.json.kept");
  EXPECT_EQ(*second, dir.path() / "snippets.json.kept-1");
  EXPECT_EQ(read_file(*first), "one");
  EXPECT_EQ(read_file(*second), "two");
  EXPECT_EQ(permissions_of(*first), 0600U);
}

TEST_F(Files, OpenModesAppendTruncateAndRead) {
  write_file(file, "ab");
  {
    auto appending = open_file(file, OpenMode::Append);
    ASSERT_TRUE(appending);
    ASSERT_TRUE(write_all(*appending, "cd"));
    EXPECT_EQ(file_size(*appending).value_or(0), 4U);
  }
  EXPECT_EQ(read_file(file), "abcd");

  {
    auto emptied = open_file(file, OpenMode::CreateOrTruncate);
    ASSERT_TRUE(emptied);
    std::size_t written = 99;
    ASSERT_TRUE(write_all(*emptied, "e", &written));
    EXPECT_EQ(written, 1U);
    EXPECT_TRUE(emptied->close());
  }
  EXPECT_EQ(read_file(file), "e");

  auto reading = open_file(file, OpenMode::Read);
  ASSERT_TRUE(reading);
  char buffer[8];
  EXPECT_EQ(read_some(*reading, buffer, sizeof buffer).value_or(0), 1U);
  EXPECT_EQ(read_some(*reading, buffer, sizeof buffer).value_or(1), 0U);

  const auto missing = open_file(dir.path() / "none", OpenMode::Read);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_missing());
}

TEST_F(Files, ANewAppendedFileCanBeTheUsersAlone) {
  auto log = open_file(file, OpenMode::Append, Permissions::OwnerOnly);
  ASSERT_TRUE(log);
  EXPECT_EQ(permissions_of(file), 0600U);
}

TEST_F(Files, ALockIsTakenOnceAndNeverThroughALink) {
  const std::filesystem::path lock_path = dir.path() / "instance.lock";
  auto first = open_file(lock_path, OpenMode::Lock, Permissions::OwnerOnly);
  auto second = open_file(lock_path, OpenMode::Lock, Permissions::OwnerOnly);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(try_lock(*first), FileResult<bool>(true));
  EXPECT_EQ(try_lock(*second), FileResult<bool>(false));
  first->reset();
  EXPECT_EQ(try_lock(*second), FileResult<bool>(true)) << "the lock ends with its handle";

  std::filesystem::create_symlink(lock_path, dir.path() / "link.lock");
  const auto through_link = open_file(dir.path() / "link.lock", OpenMode::Lock);
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().code, ELOOP);
}

TEST(FilesOnSockets, AClosedPeerIsAnErrorNotASignal) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const FileHandle mine = FileHandle::adopt_socket(ends[0]);
  ::close(ends[1]);
  // Without the socket's own flag the write would end this test program with SIGPIPE.
  const FileStatus written = write_all(mine, "hand-over");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, EPIPE);
}

TEST_F(Files, FoldersAreMadeWithTheirParentsAndFilesRemoved) {
  const std::filesystem::path nested = dir.path() / "a" / "b" / "logs";
  ASSERT_TRUE(create_folders(nested));
  ASSERT_TRUE(create_folders(nested)) << "an existing folder is success";
  EXPECT_TRUE(std::filesystem::is_directory(nested));

  write_file(file, "x");
  const FileStatus blocked = create_folders(file / "logs");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().text(), "Not a directory (os error 20)");

  ASSERT_TRUE(remove_file(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  const FileStatus again = remove_file(file);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().is_missing());
}

}  // namespace
}  // namespace quillet::files
