// What the file layer does on Windows where POSIX tests speak of modes, links and pipes: read-only
// files, folders in a file's place, files another program holds open, and names outside the ANSI
// code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "files/file_access.hpp"
#include "temp_dir.hpp"

namespace quillet::files {
namespace {

using quillet::testing::TempDir;

std::string read_whole(const std::filesystem::path& path) {
  FileBytes bytes;
  auto read = read_regular_file(path, 0, bytes);
  EXPECT_TRUE(read.has_value()) << read.error().text();
  return std::string(bytes.view());
}

std::vector<std::wstring> names_in(const std::filesystem::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().native());
  }
  return names;
}

TEST(Win32Files, NamesWithChineseCharactersKeepEveryCharacter) {
  TempDir dir;
  // A user profile named in Chinese, as the data, log, backup and export files meet it.
  const auto folder = dir.path() / utf8_path("用户") / utf8_path("com.quillet.app");
  ASSERT_TRUE(create_folders(folder).has_value());
  const auto file = folder / utf8_path("Quillet词_20240306_040000.csv");
  ASSERT_TRUE(replace_file_durably(file, "a\nb\r\n").has_value());

  EXPECT_EQ(names_in(folder), std::vector<std::wstring>{L"Quillet\u8bcd_20240306_040000.csv"});
  EXPECT_EQ(utf8_text(file.filename()), "Quillet词_20240306_040000.csv");
  EXPECT_EQ(utf8_text(file.parent_path().parent_path().filename()), "用户");
  // Bytes go to the file as they are: no CR added, none dropped.
  EXPECT_EQ(read_whole(file), "a\nb\r\n");
}

TEST(Win32Files, AppendedAndWrittenBytesAreNotTranslated) {
  TempDir dir;
  const auto path = dir.path() / "log.txt";
  for (const char* line : {"one\n", "two\r\n"}) {
    auto file = open_file(path, OpenMode::Append);
    ASSERT_TRUE(file.has_value()) << file.error().text();
    ASSERT_TRUE(write_all(*file, line).has_value());
  }
  EXPECT_EQ(read_whole(path), "one\ntwo\r\n");
  auto file = open_file(path, OpenMode::Append);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file_size(*file).value(), 9U);
}

TEST(Win32Files, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const auto path = dir.path() / "snippets.json";
  ASSERT_TRUE(replace_file_durably(path, "old").has_value());
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

  auto checked = check_may_write(path);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().code, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(check_may_write(dir.path() / "new.json").has_value()) << "a new file may be written";

  auto replaced = replace_file_durably(path, "new");
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().code, ERROR_ACCESS_DENIED);
  EXPECT_EQ(replaced.error().text().find("(os error 5)") != std::string::npos, true);
  EXPECT_EQ(read_whole(path), "old");
  EXPECT_EQ(names_in(dir.path()).size(), 1U) << "the temporary file stayed";
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Files, ADeviceIsRefusedForReadingWithoutBeingRead) {
  // The null device opens like a file; reading it piece by piece or whole is refused alike.
  const std::filesystem::path device = L"\\\\.\\NUL";
  auto opened = open_file(device, OpenMode::Read);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().code, ERROR_INVALID_FUNCTION);
  FileBytes bytes;
  auto read = read_regular_file(device, 0, bytes);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().code, ERROR_INVALID_FUNCTION);
}

TEST(Win32Files, FolderInTheFilesPlaceIsRefused) {
  TempDir dir;
  const auto path = dir.path() / "snippets.json";
  ASSERT_TRUE(create_folders(path).has_value());

  FileBytes bytes;
  auto read = read_regular_file(path, 0, bytes);
  ASSERT_FALSE(read.has_value());
  EXPECT_FALSE(read.error().is_missing());
  EXPECT_FALSE(replace_file_durably(path, "[]").has_value());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(names_in(dir.path()).size(), 1U) << "the temporary file stayed";
}

TEST(Win32Files, FileHeldOpenByAnotherProgramIsNotReplaced) {
  TempDir dir;
  const auto path = dir.path() / "snippets.json";
  ASSERT_TRUE(replace_file_durably(path, "old").has_value());
  // Opened as editors and spreadsheets do: no sharing at all.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  auto replaced = replace_file_durably(path, "new");
  EXPECT_FALSE(replaced.has_value());
  FileBytes bytes;
  EXPECT_FALSE(read_regular_file(path, 0, bytes).has_value());
  CloseHandle(held);

  EXPECT_EQ(read_whole(path), "old");
  EXPECT_EQ(names_in(dir.path()).size(), 1U) << "the temporary file stayed";
}

TEST(Win32Files, SaveWaitsOutAReaderThatHasTheFileOpen) {
  TempDir dir;
  const auto path = dir.path() / "snippets.json";
  ASSERT_TRUE(replace_file_durably(path, "old").has_value());
  auto reader = open_file(path, OpenMode::Read);
  ASSERT_TRUE(reader.has_value());
  // The engine reads the file for a moment, then lets it go.
  std::thread done_reading([&] {
    Sleep(100);
    reader->reset();
  });

  auto replaced = replace_file_durably(path, "new");
  done_reading.join();
  EXPECT_TRUE(replaced.has_value()) << replaced.error().text();
  EXPECT_EQ(read_whole(path), "new");
  EXPECT_EQ(names_in(dir.path()).size(), 1U) << "the temporary file stayed";
}

TEST(Win32Files, MissingFilesAndFoldersAreMissing) {
  TempDir dir;
  FileBytes bytes;
  for (const auto& path : {dir.path() / "none.json", dir.path() / "none" / "none.json"}) {
    auto read = read_regular_file(path, 0, bytes);
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().is_missing()) << read.error().text();
    EXPECT_TRUE(remove_file(path).error().is_missing());
  }
}

}  // namespace
}  // namespace quillet::files
