/*
 * Tests the snippet store in the data folder: where the folder is resolved, the exact bytes a save
 * writes, which files a load accepts or treats as the empty list, and what a save does to
 * unreadable, protected, held, linked or oddly typed files. The SnippetStore fixture points every
 * test at one temporary app, and the store_raw and write_bytes helpers plant files behind the
 * store's back. The tests also cover opened StoredSnippets readers and rewrite_snippets passes. In
 * the rewrite tests, a start hook, a per-snippet callback and a finishing callback decide what
 * goes through a sink into the new file.
 */
#include "data/snippet_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/os_error.hpp"
#include "data/snippets_file_layout.hpp"
#include "files/file_access.hpp"
#include "os_errors.hpp"
#ifndef _WIN32
#include "ordinary_user.hpp"
#endif
#include "platform/folders.hpp"
#include "test_app.hpp"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using testing::kFileInTheWay;
using testing::kFolderInTheWay;

// A file that cannot be opened reads as the empty string, because the stream's buffer returns end
// of file at once.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream truncates any existing file and is closed at the end of the statement, so
  // the bytes are on disk before the next line runs.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Only direct entries are listed, and the set is sorted, so ElementsAre checks names in
// alphabetical order and any extra temporary or copied file fails the check.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class SnippetStore : public ::testing::Test {
 protected:
  // The data folder that the test app's resolver yields, the same one data_dir returns in the
  // first test below.
  fs::path folder() const { return t.root.path() / "roaming" / "com.quillet.app"; }
  fs::path file() const { return folder() / "snippets.json"; }
  // The folder is created first because writing into a missing folder would fail silently here.
  void store_raw(const std::string& bytes) {
    fs::create_directories(folder());
    write_bytes(file(), bytes);
  }

  testing::TestApp t;
};

// Fields in the order id, trigger, content, tag, created_at, updated_at, the same order in which
// kFirstLines expects them. Non-ASCII text is written as raw UTF-8.
const Snippet kFirst{"1782265889123-0042", "sig",       "<p>Best,<br>Ann</p>", "签名",
                     "1782265889",         "1782265889"};
// Holds every character class the writer must escape: quote, backslash, newline, tab, a control
// byte and a slash that stays as is.
const Snippet kSecond{"1782265890000-0000", "q\"\\", "line\n\ttab\x1f/", "😀", "1", "x"};

// Folder resolver that fails a set number of times before it answers.
class FailingFolders final : public Folders {
 public:
  FailingFolders(int failures, fs::path roaming)
      : failures_(failures), roaming_(std::move(roaming)) {}
  // Each call spends one failure until none are left. For example, with 1 failure the first call
  // fails and the second returns the roaming path. The counter is mutable because the override is
  // const.
  Result<fs::path> roaming_app_data() const override {
    if (failures_-- > 0) {
      return failure("unavailable");
    }
    return roaming_;
  }
  // Never fails, so only the roaming answer varies between cases.
  Result<fs::path> local_app_data() const override { return roaming_; }

 private:
  mutable int failures_;
  fs::path roaming_;
};

// Runs the body with the process's working folder moved into `folder`.
class WorkingFolder {
 public:
  // The constructor moves the working folder and the destructor restores it, so a relative result
  // such as "quillet" is created inside the temporary root and later tests see the old working
  // folder.
  explicit WorkingFolder(const fs::path& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

struct DataDirCase {
  std::string name;
  int resolver_failures;
  std::string expected;  // relative to the temporary root; "quillet" alone is the relative path
};
void PrintTo(const DataDirCase& c, std::ostream* os) {
  *os << c.name;
}

class DataDir : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDir, FallsBackAndCreatesTheFolder) {
  // The root is declared before the working folder, so the working folder is restored before the
  // root is removed.
  testing::TempDir root;
  WorkingFolder cwd(root.path());
  // Each call builds a new resolver, so the second call below starts again with the full failure
  // count rather than one already used up.
  auto app_with_fresh_resolver = [&] {
    App app;
    app.folders = std::make_shared<FailingFolders>(GetParam().resolver_failures,
                                                   root.path() / "a" / "roaming");
    return app;
  };
  // The relative case is compared as written; the others are compared as absolute paths under the
  // root.
  const fs::path expected =
      GetParam().expected == "quillet" ? fs::path("quillet") : root.path() / GetParam().expected;
  EXPECT_EQ(data_dir(app_with_fresh_resolver()), expected);
  // The relative "quillet" also exists under the root, because the working folder is the root.
  EXPECT_TRUE(fs::is_directory(root.path() / GetParam().expected));
  EXPECT_EQ(snippets_file_path(app_with_fresh_resolver()), expected / "snippets.json");
}

// With 0 failures the app folder under roaming is used. With 1, a later ask answers and "quillet"
// goes under roaming. With 2, both asks fail and the bare relative "quillet" is used.
INSTANTIATE_TEST_SUITE_P(Resolver, DataDir,
                         ::testing::Values(DataDirCase{"Found", 0, "a/roaming/com.quillet.app"},
                                           DataDirCase{"FoundOnSecondAsk", 1, "a/roaming/quillet"},
                                           DataDirCase{"NeverFound", 2, "quillet"}),
                         [](const auto& c) { return c.param.name; });

TEST_F(SnippetStore, DataDirIsCreatedAgainAfterRemovalAndLeftAloneWhenItIsAFile) {
  EXPECT_EQ(data_dir(t.app), folder());
  fs::remove_all(folder());
  // A later call creates the folder again rather than remembering that it once existed.
  EXPECT_EQ(data_dir(t.app), folder());
  EXPECT_TRUE(fs::is_directory(folder()));

  fs::remove_all(folder());
  // A regular file now stands where the folder should be. data_dir still returns the path, and the
  // file's bytes must survive.
  write_bytes(folder(), "not a folder");
  EXPECT_EQ(data_dir(t.app), folder());
  EXPECT_EQ(read_bytes(folder()), "not a folder");
}

struct LayoutCase {
  std::string name;
  SnippetList list;
  std::string expected;
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class SaveLayout : public SnippetStore, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SaveLayout, WritesTheFileByteForByte) {
  // The save must succeed before the bytes are compared, and loading the written file must give
  // the same list back.
  ASSERT_TRUE(save_snippets(t.app, GetParam().list));
  EXPECT_EQ(read_bytes(file()), GetParam().expected);
  EXPECT_EQ(load_snippets(t.app), GetParam().list);
}

const std::string kFirstLines =
    "  {\n"
    "    \"id\": \"1782265889123-0042\",\n"
    "    \"trigger\": \"sig\",\n"
    "    \"content\": \"<p>Best,<br>Ann</p>\",\n"
    "    \"tag\": \"签名\",\n"
    "    \"created_at\": \"1782265889\",\n"
    "    \"updated_at\": \"1782265889\"\n"
    "  }";
const std::string kSecondLines =
    "  {\n"
    "    \"id\": \"1782265890000-0000\",\n"
    "    \"trigger\": \"q\\\"\\\\\",\n"
    "    \"content\": \"line\\n\\ttab\\u001f/\",\n"
    "    \"tag\": \"😀\",\n"
    "    \"created_at\": \"1\",\n"
    "    \"updated_at\": \"x\"\n"
    "  }";

// The empty list is written as "[]" on one line. Otherwise each object is indented by two spaces,
// its keys by four, objects are separated by ",\n", and no newline follows the closing bracket.
INSTANTIATE_TEST_SUITE_P(
    Lists, SaveLayout,
    ::testing::Values(
        LayoutCase{"Empty", {}, "[]"}, LayoutCase{"One", {kFirst}, "[\n" + kFirstLines + "\n]"},
        LayoutCase{"Two", {kFirst, kSecond}, "[\n" + kFirstLines + ",\n" + kSecondLines + "\n]"}),
    [](const auto& c) { return c.param.name; });

struct LoadCase {
  std::string name;
  std::optional<std::string> file;  // none: no file
  SnippetList expected;
};
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadFile : public SnippetStore, public ::testing::WithParamInterface<LoadCase> {};

// A missing file, wrong whitespace or any flaw in the content gives the whole empty list, never a
// partial one.
TEST_P(LoadFile, GivesTheListOrNothing) {
  if (GetParam().file) {
    store_raw(*GetParam().file);
  }
  EXPECT_EQ(load_snippets(t.app), GetParam().expected);
  // Loading never writes: whatever was there is unchanged, and no file appears.
  EXPECT_EQ(fs::exists(file()), GetParam().file.has_value());
  if (GetParam().file) {
    EXPECT_EQ(read_bytes(file()), *GetParam().file);
  }
  // Loading still leaves the data folder in place, even when no file existed.
  EXPECT_TRUE(fs::is_directory(folder()));
}

const std::string kFirstObject =
    R"({"id":"1782265889123-0042","trigger":"sig","content":"<p>Best,<br>Ann</p>",)"
    R"("tag":"签名","created_at":"1782265889","updated_at":"1782265889"})";

// Element 57 lacks "tag", and the others are kFirstObject, joined by commas only between elements.
// The case shows that one bad entry makes the whole file count as bad.
std::string hundred_with_one_lacking_tag() {
  std::string text = "[";
  for (int i = 0; i < 100; ++i) {
    text += i ? "," : "";
    text += i == 57 ? R"({"id":"x","trigger":"t","content":"c","created_at":"1","updated_at":"1"})"
                    : kFirstObject;
  }
  return text + "]";
}

// A byte order mark, a bare object, a trailing comma, text after the array and invalid UTF-8 all
// load as empty. CR LF and tab whitespace around the array and its values are accepted.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadFile,
    ::testing::Values(
        LoadCase{"Missing", std::nullopt, {}}, LoadCase{"EmptyArray", "[]", {}},
        LoadCase{"EmptyArrayLineFeed", "[]\n", {}}, LoadCase{"Empty", "", {}},
        LoadCase{"ByteOrderMark", "\xEF\xBB\xBF[" + kFirstObject + "]", {}},
        LoadCase{"SingleObject", kFirstObject, {}},
        LoadCase{"TrailingComma", "[" + kFirstObject + ",]", {}},
        LoadCase{"TextAfterArray", "[" + kFirstObject + "]x", {}},
        LoadCase{"OneBadOfHundred", hundred_with_one_lacking_tag(), {}},
        LoadCase{"InvalidUtf8", "[[\"\xc3\x28\",\"\",\"\",\"\",\"\",\"\"]]", {}},
        LoadCase{"OneLine", "[" + kFirstObject + "," + kFirstObject + "]", {kFirst, kFirst}},
        LoadCase{"IndentedOtherwise", "\r\n[\t" + kFirstObject + "\r\n]\r\n", {kFirst}}),
    [](const auto& c) { return c.param.name; });

// Unknown keys, even nested ones, are ignored by the load. The save then writes the standard
// layout, so those keys are gone from the file.
TEST_F(SnippetStore, SaveRewritesAForeignLayoutAndDropsUnknownKeys) {
  store_raw(R"([{"extra":[1,{"x":null}],"id":"a","trigger":"b","content":"c","tag":"d",)"
            R"("created_at":"1","updated_at":"2"}])");
  const SnippetList list = load_snippets(t.app);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_TRUE(save_snippets(t.app, list));
  EXPECT_EQ(read_bytes(file()),
            "[\n  {\n    \"id\": \"a\",\n    \"trigger\": \"b\",\n    \"content\": \"c\",\n"
            "    \"tag\": \"d\",\n    \"created_at\": \"1\",\n    \"updated_at\": \"2\"\n  }\n]");
}

// Numbers that fit no numeric type, under unknown keys, do not make the file unreadable: the
// snippet still loads. The later save leaves only snippets.json, with no copy of the old file
// beside it.
TEST_F(SnippetStore, NumbersTooLargeForAnyTypeAreSkippedAndTheFileIsNotKeptAsUnreadable) {
  store_raw(R"([{"version":12345678901234567890123,"weight":1e400,"offset":-1e400,)" +
            kFirstObject.substr(1) + "]");
  ASSERT_EQ(load_snippets(t.app), SnippetList{kFirst});
  ASSERT_TRUE(save_snippets(t.app, {kFirst, kSecond}));
  EXPECT_THAT(names_in(folder()), ::testing::ElementsAre("snippets.json"));
}

TEST_F(SnippetStore, LoadsOfGrowingAndShrinkingFilesGiveEachFileWhole) {
  // Loads reuse their memory; a longer or shorter file must never show the other's bytes.
  const SnippetList small{kSecond};
  // The list alternates between 1 and 500 entries, so each load follows a much longer or shorter
  // file.
  const SnippetList large(500, kFirst);
  for (const SnippetList* list : {&small, &large, &small, &large, &small}) {
    ASSERT_TRUE(save_snippets(t.app, *list));
    ASSERT_EQ(load_snippets(t.app), *list);
  }
  // A file cut short after "[" must still load as empty, not as a leftover list.
  store_raw("[");
  EXPECT_TRUE(load_snippets(t.app).empty());
}

#ifndef _WIN32
TEST_F(SnippetStore, SaveLeavesOnlyTheFileAndKeepsItsPermissions) {
  ASSERT_TRUE(save_snippets(t.app, {kFirst}));
  // The mode is set by hand between the saves, so the second save must carry 0640 over to the file
  // that replaces it.
  ASSERT_EQ(::chmod(file().c_str(), 0640), 0);
  ASSERT_TRUE(save_snippets(t.app, {kFirst, kSecond}));
  EXPECT_THAT(names_in(folder()), ::testing::ElementsAre("snippets.json"));
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // Only the permission bits are compared; the file type bits are masked off.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(load_snippets(t.app), (SnippetList{kFirst, kSecond}));
}
#endif

TEST_F(SnippetStore, AFolderNamedLikeTheFileReadsEmptyAndFailsTheSave) {
  // A folder now has the file's name. Loading gives the empty list, and the save reports
  // kFolderInTheWay without removing the folder.
  fs::create_directories(file());
  EXPECT_TRUE(load_snippets(t.app).empty());
  const Status saved = save_snippets(t.app, {kFirst});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), kFolderInTheWay);
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(SnippetStore, ADataFolderThatIsAFileReadsEmptyAndFailsTheSave) {
  // Only the parent is created, so the data folder's own name can be taken by a plain file.
  fs::create_directories(folder().parent_path());
  write_bytes(folder(), "a file");
  EXPECT_TRUE(load_snippets(t.app).empty());
  const Status saved = save_snippets(t.app, {kFirst});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), kFileInTheWay);
  EXPECT_EQ(read_bytes(folder()), "a file");
}

#ifndef _WIN32
TEST_F(SnippetStore, APipeNamedLikeTheFileNeitherHangsNorIsReplaced) {
  fs::create_directories(folder());
  // Opening a FIFO for reading blocks until a writer appears, so the load must end without waiting
  // and the save must fail rather than put a regular file in its place.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_TRUE(load_snippets(t.app).empty());
  EXPECT_FALSE(save_snippets(t.app, {kFirst}));
  EXPECT_TRUE(fs::is_fifo(file()));
}
#endif

#ifndef _WIN32
struct ProtectedCase {
  std::string name;
  std::string bytes;
};
void PrintTo(const ProtectedCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteProtectedFile : public SnippetStore,
                           public ::testing::WithParamInterface<ProtectedCase> {};

// The user's protection holds as a plain write over the file would meet it, although the folder
// would let a new file take its place; not even an unreadable file's copy is written beside it.
TEST_P(WriteProtectedFile, IsRefusedWithTheSystemsTextAndNothingIsWritten) {
  // The Unreadable case shows that no copy of the bad bytes is made when the save cannot replace
  // the file.
  store_raw(GetParam().bytes);
  ASSERT_EQ(::chmod(file().c_str(), 0444), 0);
  testing::FilesAsOrdinaryUser user(t.root.path());
  const Status saved = save_snippets(t.app, {kFirst, kSecond});
  ASSERT_FALSE(saved);
  // The error text carries the system's message and error number.
  EXPECT_EQ(saved.error(), "Permission denied (os error 13)");
  EXPECT_EQ(read_bytes(file()), GetParam().bytes);
  EXPECT_THAT(names_in(folder()), ::testing::ElementsAre("snippets.json"));
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
}

INSTANTIATE_TEST_SUITE_P(Files, WriteProtectedFile,
                         ::testing::Values(ProtectedCase{"Readable", "[" + kFirstObject + "]"},
                                           ProtectedCase{"Unreadable", "{not json"}),
                         [](const auto& c) { return c.param.name; });
#endif

#ifdef _WIN32
// Where POSIX has modes and pipes, Windows has read-only files and files that another program
// holds open without sharing them, as editors and spreadsheets do.
TEST_F(SnippetStore, AReadOnlyFileIsReadButNotReplaced) {
  ASSERT_TRUE(save_snippets(t.app, {kFirst}));
  // Windows read-only attribute. Loading must still work while the save is refused.
  ASSERT_TRUE(SetFileAttributesW(file().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(load_snippets(t.app), SnippetList{kFirst});
  const Status saved = save_snippets(t.app, {kFirst, kSecond});
  // The attribute is cleared before any assertion can return early, so the temporary folder can
  // still be removed.
  ASSERT_TRUE(SetFileAttributesW(file().c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), os_error_text(ERROR_ACCESS_DENIED));
  EXPECT_EQ(load_snippets(t.app), SnippetList{kFirst});
  EXPECT_THAT(names_in(folder()), ::testing::ElementsAre("snippets.json"));
}

TEST_F(SnippetStore, AFileHeldByAnotherProgramIsNeitherReplacedNorCopied) {
  ASSERT_TRUE(save_snippets(t.app, {kFirst}));
  const std::string before = read_bytes(file());
  // A share mode of 0 opens the file exclusively, so every other open of it fails with a sharing
  // violation until the handle is closed.
  HANDLE held = CreateFileW(file().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(load_snippets(t.app).empty());
  // The save cannot tell the held file's list from an unreadable one, so it must not go on.
  const Status saved = save_snippets(t.app, {kSecond});
  // The handle is closed before the assertions, so an early return does not leave the file locked.
  CloseHandle(held);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), os_error_text(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read_bytes(file()), before);
  EXPECT_THAT(names_in(folder()), ::testing::ElementsAre("snippets.json"));
}
#endif

struct UnreadableCase {
  std::string name;
  std::string bytes;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnreadableFile : public SnippetStore, public ::testing::WithParamInterface<UnreadableCase> {};

// The first save keeps the bad bytes beside the file under the "unreadable-" name. The second save
// finds a readable file and makes no further copy, so exactly two names remain.
TEST_P(UnreadableFile, IsKeptBesideBeforeTheFirstSave) {
  store_raw(GetParam().bytes);
  ASSERT_TRUE(load_snippets(t.app).empty());
  ASSERT_TRUE(save_snippets(t.app, {kFirst}));
  ASSERT_TRUE(save_snippets(t.app, {kFirst, kSecond}));  // the file is readable now: no new copy
  EXPECT_THAT(names_in(folder()),
              ::testing::ElementsAre("snippets.json", "snippets.json.unreadable-1782265889"));
  EXPECT_EQ(read_bytes(folder() / "snippets.json.unreadable-1782265889"), GetParam().bytes);
  EXPECT_EQ(load_snippets(t.app), (SnippetList{kFirst, kSecond}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFile,
    ::testing::Values(UnreadableCase{"Garbage", "{not json"},
                      UnreadableCase{"ByteOrderMark", "\xEF\xBB\xBF[" + kFirstObject + "]"},
                      UnreadableCase{"OneBadOfHundred", hundred_with_one_lacking_tag()},
                      UnreadableCase{"InvalidUtf8", "[\"\xff\"]"}),
    [](const auto& c) { return c.param.name; });

// The second unreadable file gets the same name with "-1" appended, because the first copy already
// holds that name. The empty file is replaced without any copy, so three names remain.
TEST_F(SnippetStore, CopiesOfOneSecondGetTheirOwnNamesAndEmptyFilesAreNotKept) {
  store_raw("first");
  ASSERT_TRUE(save_snippets(t.app, {}));
  write_bytes(file(), "second");
  ASSERT_TRUE(save_snippets(t.app, {}));
  write_bytes(file(), "");
  ASSERT_TRUE(save_snippets(t.app, {}));
  EXPECT_THAT(names_in(folder()),
              ::testing::ElementsAre("snippets.json", "snippets.json.unreadable-1782265889",
                                     "snippets.json.unreadable-1782265889-1"));
  EXPECT_EQ(read_bytes(folder() / "snippets.json.unreadable-1782265889"), "first");
  EXPECT_EQ(read_bytes(folder() / "snippets.json.unreadable-1782265889-1"), "second");
}

#ifndef _WIN32
TEST_F(SnippetStore, SaveWritesThroughASymbolicLink) {
  const fs::path real = t.root.path() / "synced" / "my-snippets.json";
  fs::create_directories(real.parent_path());
  write_bytes(real, "[]");
  fs::create_directories(folder());
  // snippets.json is a symbolic link to a file in another folder. The save must replace the
  // target's content, keep the link, and leave no extra file beside the target.
  fs::create_symlink(real, file());
  ASSERT_TRUE(save_snippets(t.app, {kFirst}));
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(load_snippets(t.app), SnippetList{kFirst});
  EXPECT_THAT(names_in(real.parent_path()), ::testing::ElementsAre("my-snippets.json"));
}
#endif

// The whole list through a reader of the opened file.
Result<SnippetList> read_through(const StoredSnippets& stored) {
  // Fails when the file behind the opened list has changed since it was opened.
  return stored.read()->read_list();
}

TEST_F(SnippetStore, AnOpenedListNeitherBlocksASaveNorMixesTheTwoFiles) {
  ASSERT_TRUE(save_snippets(t.app, {kFirst, kSecond}));
  const StoredSnippets stored = StoredSnippets::open(t.app);
  ASSERT_TRUE(save_snippets(t.app, {kSecond}));
  // Reading twice shows that the outcome repeats instead of changing after the first read.
  for (int again = 0; again < 2; ++again) {
    auto read = read_through(stored);
    if (files::kOpenFilesHoldTheirName) {
      // Only the name was kept: the new file under it is not the one checked.
      EXPECT_FALSE(read);
    } else {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, (SnippetList{kFirst, kSecond}));
    }
  }
  // A freshly opened list sees the saved file.
  EXPECT_EQ(*read_through(StoredSnippets::open(t.app)), SnippetList{kSecond});
}

TEST_F(SnippetStore, AnOpenedListWrittenToInPlaceFailsItsReadInsteadOfMixingTwoFiles) {
  ASSERT_TRUE(save_snippets(t.app, {kFirst}));
  const StoredSnippets stored = StoredSnippets::open(t.app);
  // Appending one newline changes the file in place. The reader must fail rather than combine the
  // bytes of the old file and the new one.
  std::ofstream(file(), std::ios::binary | std::ios::app) << "\n";
  EXPECT_FALSE(read_through(stored));
}

TEST_F(SnippetStore, AnUnreadableOrMissingFileOpensAsTheEmptyList) {
  EXPECT_EQ(*read_through(StoredSnippets::open(t.app)), SnippetList{});
  // An id given as a number makes the file unreadable, which opens as the empty list.
  store_raw("[{\"id\":1}]");
  EXPECT_EQ(*read_through(StoredSnippets::open(t.app)), SnippetList{});
}

TEST_F(SnippetStore, ARewriteSeesEveryStoredSnippetOnceAndItsRefusalLeavesTheFile) {
  ASSERT_TRUE(save_snippets(t.app, {kFirst, kSecond}));
  const std::string before = read_bytes(file());
  std::vector<std::string> seen;
  // Arguments are the start hook (none here), the per-snippet callback and the finishing callback.
  // Here the last one refuses with failure("no").
  const Status refused = rewrite_snippets(
      t.app, SnippetRewrite{{},
                            [&](const SnippetView& stored, const SnippetSink& put) {
                              seen.emplace_back(stored.id);
                              put(stored);
                            },
                            [](const SnippetSink&) -> Status { return failure("no"); }});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no");
  // Each stored snippet went through the callback once, in file order, even though the rewrite was
  // refused.
  EXPECT_EQ(seen, (std::vector<std::string>{kFirst.id, kSecond.id}));
  EXPECT_EQ(read_bytes(file()), before);
  EXPECT_EQ(names_in(folder()), std::set<std::string>{"snippets.json"});

  const Snippet added{"3", "new", "c", "", "1", "1"};
  // Dropping kFirst in the callback and adding a snippet in the finishing callback gives the kept
  // snippets first and the added one last, written in the same layout as render_snippets_file.
  ASSERT_TRUE(
      rewrite_snippets(t.app, SnippetRewrite{{},
                                             [](const SnippetView& stored, const SnippetSink& put) {
                                               if (stored.id != kFirst.id) {
                                                 put(stored);
                                               }
                                             },
                                             [&](const SnippetSink& put) -> Status {
                                               put(view_of(added));
                                               return {};
                                             }}));
  EXPECT_EQ(load_snippets(t.app), (SnippetList{kSecond, added}));
  EXPECT_EQ(read_bytes(file()), render_snippets_file({kSecond, added}));
}

TEST_F(SnippetStore, ARewriteOfAnUnreadableFileKeepsItAndStartsAgainOnTheEmptyList) {
  store_raw("[{\"id\":1}]");
  int starts = 0;
  int passed = 0;
  // The test expects the start hook to run twice and the callback never, since the unreadable file
  // yields no snippets. Any state the hook prepares must therefore be reset on every call.
  ASSERT_TRUE(rewrite_snippets(
      t.app, SnippetRewrite{[&] { ++starts; },
                            [&](const SnippetView& stored, const SnippetSink& put) {
                              ++passed;
                              put(stored);
                            },
                            [&](const SnippetSink& put) -> Status {
                              put(view_of(kFirst));
                              return {};
                            }}));
  EXPECT_EQ(load_snippets(t.app), SnippetList{kFirst});
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(passed, 0);
  // The new file plus the kept copy of the unreadable one.
  EXPECT_EQ(names_in(folder()).size(), 2U);
}

}  // namespace
}  // namespace quillet
