/*
 * Tests the import and export commands against the real store, with a fake answering the dialogs
 * and a fixed clock. scan_import reads a picked CSV and splits its rows into new ones and ones
 * whose trigger is already stored. commit_import first backs the store up to a CSV in the data
 * folder, then merges rows by the user's decisions and saves. export_snippets writes the store
 * into a picked folder under a name taken from the clock. Written files are compared with what
 * write_snippets_csv makes of a list, and logged lines are compared by order, level and target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#ifndef _WIN32
#include "file_size_limit.hpp"
#endif
#include "commands/commit_import.hpp"
#include "commands/export_snippets.hpp"
#include "commands/scan_import.hpp"
#include "fakes/fake_dialogs.hpp"
#include "files.hpp"
#include "files/file_access.hpp"
#include "io/csv_writer.hpp"
#include "log_capture.hpp"
#include "os_errors.hpp"

namespace quillet::testing {
namespace {

// This name and kNowSeconds both come from the fixture's clock, so changing that clock means
// changing both.
constexpr std::string_view kExportName = "Quillet词_20260624_095129.csv";  // the fixture's clock
// Every export starts with this line. A file holding only this line has no data rows, which is
// both how an empty store exports and how a scan is refused.
constexpr std::string_view kHeader = "\xEF\xBB\xBF触发词,描述,内容\n";

// A file named in UTF-8, as the program names its exports, in a folder.
std::filesystem::path named(const std::filesystem::path& folder, std::string_view name) {
  // Goes through files::utf8_path, the same conversion the program uses when naming exports, so
  // the test opens the file that was written.
  return folder / files::utf8_path(name);
}

class ImportExport : public CommandFixture {
 protected:
  // Both handles need the fake: call() goes through app, while helpers such as store() and
  // stored() use test.app.
  ImportExport() {
    app.dialogs = dialogs;
    test.app.dialogs = dialogs;
  }

  // An import file the picker will answer with.
  std::filesystem::path offer_file(const std::string& bytes) {
    // The import file lives in the picked folder, apart from the data folder that holds
    // snippets.json and the backups.
    const auto path = picked_.path() / "import.csv";
    testing::write_file(path, bytes);
    // Queues the path as the file picker's next answer; with nothing queued the picker answers as
    // cancelled.
    dialogs->answer_file(path);
    return path;
  }

  std::filesystem::path offer_folder() {
    // The picked temporary folder is both the folder picker's answer and where exports land.
    dialogs->answer_folder(picked_.path());
    return picked_.path();
  }

  // The backup's name, and the numbered ones after it for backups within the same second.
  std::filesystem::path backup_path(std::string_view number = "") {
    // The number goes before .csv, so "(1)" gives backup_before_import_<seconds>(1).csv, and the
    // default gives the plain first name.
    return data_dir(test.app) /
           ("backup_before_import_" + std::string(kNowSeconds) + std::string(number) + ".csv");
  }

  std::vector<std::string> backups() {
    std::vector<std::string> names;
    // Only the data folder is listed, so backups are looked for where commit_import writes them.
    for (const auto& entry : std::filesystem::directory_iterator(data_dir(test.app))) {
      const std::string name = files::utf8_text(entry.path().filename());
      if (name.find("backup_before_import_") != std::string::npos) {
        names.push_back(name);
      }
    }
    // Sorted bytewise so the order does not depend on the directory. Because '(' sorts before '.',
    // the numbered names come before the plain one.
    std::sort(names.begin(), names.end());
    return names;
  }

  // What the template writer makes of a list, for comparing with written files.
  std::string template_bytes(const SnippetList& list) {
    // The template is written to scratch_, so it never adds a file to the picked folder or the
    // data folder that a test lists or compares.
    const auto path = scratch_.path() / "expected.csv";
    EXPECT_TRUE(write_snippets_csv(files::utf8_text(path), list));
    return read_file(path);
  }

  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();

 private:
  // A separate temporary folder for each fixture instance keeps picked files and exports from one
  // test out of the next.
  TempDir picked_;
  TempDir scratch_;
};

// The text is quoted without escaping, so this is only for messages with no quote or backslash.
CommandAnswer error_of(std::string_view text) {
  return CommandAnswer{false, "\"" + std::string(text) + "\""};
}

// ---- scan_import

TEST_F(ImportExport, ScanCancelledReadsNothing) {
  // No file is offered, so the picker reports a cancel. Nothing is looked up or logged, and
  // exactly one request with the CSV filter is made.
  LogCapture log;
  EXPECT_EQ(call("scan_import"), error_of("已取消"));
  ASSERT_EQ(dialogs->file_requests().size(), 1U);
  EXPECT_EQ(dialogs->file_requests()[0].filter_name, "CSV 文件");
  EXPECT_EQ(dialogs->file_requests()[0].extensions, std::vector<std::string>{"csv"});
  EXPECT_EQ(folders->lookups(), 0);
  EXPECT_TRUE(log.lines().empty());
}

// Rows are compared with stored triggers exactly. "Addr" is new beside a stored "addr". A new
// trigger repeated counts as new each time, and every row with a stored trigger is a conflict.
TEST_F(ImportExport, ScanSplitsRowsIntoNewAndConflicting) {
  store({snippet("1-0001", "sig"), snippet("1-0002", "addr")});
  offer_file(std::string(kHeader) +
             "sig,d1,c1\n"
             "Addr,d2,c2\n"  // differs only in case: new
             "fresh,d3,c3\n"
             "fresh,d4,c4\n"  // the same new trigger twice: both new
             "sig,d5,c5\n");  // the same stored trigger twice: both conflicts
  LogCapture log;
  const auto answer = call("scan_import");
  ASSERT_TRUE(answer.ok) << answer.json;
  // items keeps every row in file order, the second CSV column becomes the tag, and conflicts
  // repeats the matching rows. new_count is 5 rows minus 2 conflicts, which is 3.
  EXPECT_EQ(answer.json, R"({"items":[{"trigger":"sig","tag":"d1","content":"c1"},)"
                         R"({"trigger":"Addr","tag":"d2","content":"c2"},)"
                         R"({"trigger":"fresh","tag":"d3","content":"c3"},)"
                         R"({"trigger":"fresh","tag":"d4","content":"c4"},)"
                         R"({"trigger":"sig","tag":"d5","content":"c5"}],)"
                         R"("conflicts":[{"trigger":"sig","tag":"d1","content":"c1"},)"
                         R"({"trigger":"sig","tag":"d5","content":"c5"}],"new_count":3})");
  const auto lines = log.lines();
  // Two lines are logged; only the second, the summary with total 5, new 3 and conflicts 2, is
  // pinned.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[1],
            (LoggedLine{log::Level::Info, "app_lib::commands", "📥 scan: 总数5 新增3 冲突2"}));
}

// A header-only file is refused, and the answer is the scan's message for it; the store keeps its
// bytes.
TEST_F(ImportExport, ScanAnswersTheFilesMessage) {
  store({snippet("1-0001", "sig")});
  const auto before = file_bytes();
  offer_file(std::string(kHeader));
  EXPECT_EQ(call("scan_import"), error_of("文件中没有有效数据"));
  EXPECT_EQ(file_bytes(), before);
}

TEST_F(ImportExport, ExportedStoreScansBackToTheSameRows) {
  // Contents with commas, quotes, CR LF and LF line breaks, backslashes, markup and non-ASCII
  // text, plus an empty tag, must all survive export followed by a scan.
  const SnippetList list = {
      {"1-0001", "sig", "Best,\n\"Quill\"\r\nthe end", "签名, with comma", "1", "2"},
      {"1-0002", "#hash", "C:\\path\\to", "", "1", "1"},
      {"1-0003", "你好", "<p style=\"color: red\">你好，世界</p>", "问候", "1", "1"},
      {"1-0004", "back\\slash", "a \\n b", "tag", "1", "1"},
  };
  store(list);
  offer_folder();
  const auto exported = call("export_snippets");
  ASSERT_TRUE(exported.ok) << exported.json;

  // The exported file itself, found in the same folder, is offered back as the import.
  dialogs->answer_file(named(offer_folder(), kExportName));
  // Calling scan_import directly gives the structured result instead of its JSON.
  const auto scanned = scan_import(app);
  ASSERT_TRUE(scanned) << scanned.error();
  CsvItemList expected;
  for (const Snippet& snippet : list) {
    expected.push_back({snippet.trigger, snippet.tag, snippet.content});
  }
  EXPECT_EQ(scanned->items, expected);
  // Every trigger is still stored, so every row is a conflict and none is new.
  EXPECT_EQ(scanned->conflicts, expected);
  EXPECT_EQ(scanned->new_count, 0U);
}

// ---- commit_import

struct CommitCase {
  // Used only to name each case and to print it.
  const char* name;
  std::string items;
  std::string decisions;
  std::string answer;
  friend void PrintTo(const CommitCase& tested, std::ostream* out) { *out << tested.name; }
};

class CommitCounts : public ImportExport, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(CommitCounts, AnswersTheCounts) {
  // Triggers a and b are stored. Items are [trigger, tag, content] arrays and decisions are
  // [trigger, action] pairs, spliced into one JSON argument object.
  store({snippet("1-0001", "a"), snippet("1-0002", "b")});
  const auto answer = call("commit_import", R"({"items":[)" + GetParam().items +
                                                R"(],"decisions":[)" + GetParam().decisions + "]}");
  EXPECT_EQ(answer, (CommandAnswer{true, GetParam().answer}));
}

// Three new triggers, then the two stored ones.
const std::string kThreeNewTwoStored =
    R"(["n1","t","c"],["n2","t","c"],["n3","t","c"],["a","t","c"],["b","t","c"])";

// The total is added plus replaced, and skipped is counted apart. For replace_both that gives 3 +
// 2 = 5; skip_both gives 3 with 2 skipped. A stored trigger with no decision is skipped. Actions
// match only exactly, so "Replace", " replace" and the object form all leave a skipped. With both
// skip and replace given, a is replaced. A new trigger ignores a skip decision. Each repeat of a
// row counts again, and decisions with no items change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommitCounts,
    ::testing::Values(
        CommitCase{"replace_both", kThreeNewTwoStored, R"(["a","replace"],["b","replace"])",
                   R"({"total":5,"added":3,"replaced":2,"skipped":0})"},
        CommitCase{"skip_both", kThreeNewTwoStored, R"(["a","skip"],["b","skip"])",
                   R"({"total":3,"added":3,"replaced":0,"skipped":2})"},
        CommitCase{"no_decisions_skip", kThreeNewTwoStored, "",
                   R"({"total":3,"added":3,"replaced":0,"skipped":2})"},
        CommitCase{"letter_case_of_action_skips", R"(["a","t","c"])",
                   R"({"trigger":"a","action":"Replace"},["a"," replace"])",
                   R"({"total":0,"added":0,"replaced":0,"skipped":1})"},
        CommitCase{"skip_and_replace_replaces", R"(["a","t","c"])",
                   R"(["a","skip"],["a","replace"])",
                   R"({"total":1,"added":0,"replaced":1,"skipped":0})"},
        CommitCase{"new_trigger_added_despite_skip", R"(["n","t","c"])", R"(["n","skip"])",
                   R"({"total":1,"added":1,"replaced":0,"skipped":0})"},
        CommitCase{"stored_trigger_twice", R"(["a","t1","c1"],["a","t2","c2"])",
                   R"(["a","replace"])", R"({"total":2,"added":0,"replaced":2,"skipped":0})"},
        CommitCase{"new_trigger_twice", R"(["n","t1","c1"],["n","t2","c2"])", "",
                   R"({"total":2,"added":2,"replaced":0,"skipped":0})"},
        CommitCase{"no_items", "", R"(["a","replace"])",
                   R"({"total":0,"added":0,"replaced":0,"skipped":0})"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ImportExport, CommitMergesIntoTheStore) {
  // "a" is stored twice, at places 0 and 2, to show that only the first stored carrier is
  // replaced.
  const Snippet first_a{"1-0001", "a", "old a", "old tag", "100", "101"};
  const Snippet b = snippet("1-0002", "b");
  const Snippet second_a{"1-0003", "a", "second a", "", "102", "103"};
  store({first_a, b, second_a});

  // Trace: both "a" rows replace the first stored "a" (replaced 2). "new", the empty trigger and
  // "new" again are each added (added 3). "b" has no decision and is skipped (skipped 1). Total 5.
  auto result = commit_import(app,
                              {{"a", "t1", "c1"},
                               {"new", "nt", "nc"},
                               {"a", "t2", "c2"},
                               {"b", "bt", "bc"},
                               {"", "et", "ec"},
                               {"new", "nt2", "nc2"}},
                              {{"a", "replace"}});

  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (CommitResult{5, 3, 2, 1}));
  const auto list = stored();
  ASSERT_EQ(list.size(), 6U);
  // The first "a" takes the later row; its id, creation time and place stay.
  EXPECT_EQ(list[0], (Snippet{"1-0001", "a", "c2", "t2", "100", std::string(kNowSeconds)}));
  // b is skipped and second_a is not the first carrier, so both keep their exact stored values.
  EXPECT_EQ(list[1], b);
  EXPECT_EQ(list[2], second_a);
  // Added rows are appended in item order after every stored one. Each gets an id of kNowMillis, a
  // dash and four digits, and both of its times are kNowSeconds.
  const std::vector<std::array<std::string, 3>> added = {
      {"new", "nt", "nc"}, {"", "et", "ec"}, {"new", "nt2", "nc2"}};
  const std::regex id_form(std::string(kNowMillis) + R"(-\d{4})");
  for (std::size_t i = 0; i < added.size(); ++i) {
    const Snippet& snippet = list[3 + i];
    EXPECT_EQ((std::array<std::string, 3>{snippet.trigger, snippet.tag, snippet.content}),
              added[i]);
    EXPECT_TRUE(std::regex_match(snippet.id, id_form)) << snippet.id;
    EXPECT_EQ(snippet.created_at, kNowSeconds);
    EXPECT_EQ(snippet.updated_at, kNowSeconds);
  }
}

TEST_F(ImportExport, CommitBacksUpTheStoreFirstAndLogs) {
  // The second content holds quotes, a comma and CR LF, so the backup's match with the template
  // checks the backup's quoting too.
  const SnippetList before = {snippet("1-0001", "a"),
                              {"1-0002", "q", "x,\"y\"\r\nz", "t", "1", "1"}};
  store(before);
  std::vector<LoggedLine> lines;
  {
    LogCapture log;
    // Stored "a" with an empty decision list is skipped, giving the summary's zero added, zero
    // replaced and one skipped.
    const auto answer = call("commit_import", R"({"items":[["a","t","c"]],"decisions":[]})");
    ASSERT_TRUE(answer.ok) << answer.json;
    lines = log.lines();
  }
  // The backup holds the store from before the commit, written byte for byte as the CSV writer
  // writes it.
  EXPECT_EQ(read_file(backup_path()), template_bytes(before));
  const std::string path = files::utf8_text(backup_path());
  // The backup goes through the export writer, so its io completion line, with a count of 2, comes
  // before the backup line and the commit summary.
  EXPECT_EQ(lines,
            (std::vector<LoggedLine>{
                {log::Level::Info, "app_lib::io", "📤 导出完成: " + path + " → 2 条"},
                {log::Level::Info, "app_lib::io", "📦 导入前备份: " + path},
                {log::Level::Info, "app_lib::commands", "📥 commit 完成: 新增0 替换0 跳过1"}}));
}

// Every backup stays: one made within the same second as another takes the next free number, as
// an export does, and anything of a backup's name, a folder too, makes that name taken.
TEST_F(ImportExport, CommitsInOneSecondKeepEveryBackup) {
  const SnippetList before = {snippet("1-0001", "a")};
  // Trace: the first commit takes the plain name, holding before. A folder then takes "(2)". The
  // second commit takes "(1)", holding after_first, and the third skips the taken "(2)" and uses
  // "(3)", holding after_second. The clock never moves, so all share one second.
  store(before);
  ASSERT_TRUE(commit_import(app, {{"n", "t", "c"}}, {}));
  const SnippetList after_first = stored();
  std::filesystem::create_directory(backup_path("(2)"));
  std::vector<LoggedLine> lines;
  SnippetList after_second;
  {
    LogCapture log;
    ASSERT_TRUE(commit_import(app, {{"m", "t", "c"}}, {}));
    after_second = stored();
    ASSERT_TRUE(commit_import(app, {{"o", "t", "c"}}, {}));
    lines = log.lines();
  }
  EXPECT_EQ(read_file(backup_path()), template_bytes(before));
  EXPECT_EQ(read_file(backup_path("(1)")), template_bytes(after_first));
  EXPECT_EQ(read_file(backup_path("(3)")), template_bytes(after_second));
  EXPECT_EQ(backups(),
            (std::vector<std::string>{
                "backup_before_import_1782265889(1).csv", "backup_before_import_1782265889(2).csv",
                "backup_before_import_1782265889(3).csv", "backup_before_import_1782265889.csv"}));
  // Each commit logs three lines (export, backup, summary), so indexes 1 and 4 are the second and
  // third commits' backup lines.
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[1].message, "📦 导入前备份: " + files::utf8_text(backup_path("(1)")));
  EXPECT_EQ(lines[4].message, "📦 导入前备份: " + files::utf8_text(backup_path("(3)")));
}

#ifndef _WIN32
// The disk fills up during the backup of a large store; the import, which replaces the large
// content with a short one, still fits and goes on. No backup file is left, whole or cut short.
TEST_F(ImportExport, FailedBackupIsLoggedAndTheImportGoesOn) {
  // 20000 bytes of content cannot be backed up under the 8192-byte limit set below, while the
  // replaced store, holding "short" and one new row, fits.
  store({{"1-0001", "a", std::string(20000, 'x'), "t", "1", "1"}});
  std::optional<LoggedLine> first_line;
  Result<CommitResult> result;
  {
    LogCapture log;
    // The limit lasts only for this scope, so the reads of the store and the backup listing after
    // it are unaffected.
    testing::FileSizeLimit full_disk(8192);
    result = commit_import(app, {{"a", "t", "short"}, {"n", "t", "c"}}, {{"a", "replace"}});
    ASSERT_FALSE(log.lines().empty());
    // The backup failure must be the first thing logged, at error level, before any merge is
    // reported.
    first_line = log.lines().front();
  }
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, (CommitResult{2, 1, 1, 0}));
  ASSERT_EQ(stored().size(), 2U);
  EXPECT_EQ(stored()[0].content, "short");
  EXPECT_EQ(first_line, (LoggedLine{log::Level::Error, "app_lib::commands",
                                    "📦 备份失败: 无法创建文件: File too large (os error 27)"}));
  // A backup file cut short by the failed write is not left behind either.
  EXPECT_EQ(backups(), std::vector<std::string>{});
}
#endif

TEST_F(ImportExport, FailedSaveAnswersTheSavesError) {
  // The error to expect is taken from a direct save, so the test follows whatever text the store
  // gives for a folder in the way.
  std::filesystem::create_directory(file());  // the store reads as empty and cannot be saved
  const auto expected = save_snippets(test.app, {});
  ASSERT_FALSE(expected);
  LogCapture log;
  const auto answer = call("commit_import", R"({"items":[["n","t","c"]],"decisions":[]})");
  EXPECT_EQ(answer, error_of(expected.error()));
  // The backup is made before the failing save, so it still exists.
  EXPECT_TRUE(std::filesystem::exists(backup_path()));
  // A failed commit must log no completion summary.
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.message.find("commit 完成"), std::string::npos) << line.message;
  }
}

TEST_F(ImportExport, CommitWithAnUnreadableArgumentTouchesNothing) {
  store({snippet("1-0001", "a")});
  const auto before = file_bytes();
  // decisions is missing, so the argument check refuses the call and names that key. No backup is
  // made and the store keeps its bytes.
  const auto answer = call("commit_import", R"({"items":[["n","t","c"]]})");
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.json.find("decisions"), std::string::npos) << answer.json;
  EXPECT_EQ(file_bytes(), before);
  EXPECT_FALSE(std::filesystem::exists(backup_path()));
}

// ---- export_snippets

TEST_F(ImportExport, ExportCancelledWritesAndReadsNothing) {
  // With no folder queued the picker cancels. One request is made with its title, the store is
  // never looked up, and the opening and cancel lines are the only ones logged.
  LogCapture log;
  EXPECT_EQ(call("export_snippets"), error_of("已取消"));
  EXPECT_EQ(dialogs->folder_requests(), std::vector<std::string>{"选择导出文件夹"});
  EXPECT_EQ(folders->lookups(), 0);
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"📤 弹出文件夹选择对话框", "📤 用户取消了导出"}));
}

TEST_F(ImportExport, ExportWritesTheStoreAndLogsInOrder) {
  const SnippetList list = {snippet("1-0001", "a"), snippet("1-0002", "b")};
  store(list);
  // The answer's path is the bare file name, while every log line carries the full path in the
  // picked folder.
  const auto folder = offer_folder();
  const std::string path = files::utf8_text(named(folder, kExportName));
  std::vector<LoggedLine> lines;
  {
    LogCapture log;
    EXPECT_EQ(call("export_snippets"),
              (CommandAnswer{true, R"({"path":")" + std::string(kExportName) + R"(","count":2})"}));
    lines = log.lines();
  }
  // The order is the dialog, the planned export, the writer's io completion, then the command's
  // success line.
  EXPECT_EQ(lines,
            (std::vector<LoggedLine>{
                {log::Level::Info, "app_lib::commands", "📤 弹出文件夹选择对话框"},
                {log::Level::Info, "app_lib::commands", "📤 导出 2 条触发词到 " + path},
                {log::Level::Info, "app_lib::io", "📤 导出完成: " + path + " → 2 条"},
                {log::Level::Info, "app_lib::commands", "📤 导出成功: " + path + " (2 条)"}}));
  EXPECT_EQ(read_file(named(folder, kExportName)), template_bytes(list));
}

TEST_F(ImportExport, ExportIsNamedWhenAskedAndHoldsTheStoreWhenThePickerCloses) {
  store({snippet("1-0001", "a")});
  const auto folder = offer_folder();
  const SnippetList later = {snippet("1-0001", "a"), snippet("1-0002", "b")};
  // Runs while the picker is open: the clock moves on an hour and a second snippet is stored.
  dialogs->while_open([&] {
    test.clock->advance(std::chrono::hours(1));
    store(later);
  });
  // The name still comes from the clock reading before the picker, but the file holds the list
  // stored while it was open, so the store is read only after it closes.
  EXPECT_EQ(call("export_snippets"),
            (CommandAnswer{true, R"({"path":")" + std::string(kExportName) + R"(","count":2})"}));
  EXPECT_EQ(read_file(named(folder, kExportName)), template_bytes(later));
}

// A second export in the same second takes the next number, "(1)", leaves the first file in place,
// and writes the same bytes.
TEST_F(ImportExport, SecondExportInTheSameSecondNamesTheNumberedFile) {
  store({snippet("1-0001", "a")});
  const auto folder = offer_folder();
  ASSERT_TRUE(call("export_snippets").ok);
  const std::string numbered = "Quillet词_20260624_095129(1).csv";
  EXPECT_EQ(call("export_snippets"),
            (CommandAnswer{true, R"({"path":")" + numbered + R"(","count":1})"}));
  EXPECT_EQ(read_file(named(folder, numbered)), template_bytes({snippet("1-0001", "a")}));
  EXPECT_EQ(read_file(named(folder, kExportName)), read_file(named(folder, numbered)));
}

TEST_F(ImportExport, ExportOfAnEmptyStoreIsTheHeaderAlone) {
  // The count is 0 and the file is the header line alone.
  const auto folder = offer_folder();
  EXPECT_EQ(call("export_snippets"),
            (CommandAnswer{true, R"({"path":")" + std::string(kExportName) + R"(","count":0})"}));
  EXPECT_EQ(read_file(named(folder, kExportName)), kHeader);
}

TEST_F(ImportExport, FailedExportIsLoggedAndAnswered) {
  store({snippet("1-0001", "a")});
  // A subfolder that does not exist makes file creation fail. The creation error becomes both the
  // answer and the last logged line, at error level.
  dialogs->answer_folder(offer_folder() / "gone");
  LogCapture log;
  const std::string error = "无法创建文件: " + kNoSuchFolder;
  EXPECT_EQ(call("export_snippets"), error_of(error));
  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            (LoggedLine{log::Level::Error, "app_lib::commands", "📤 导出失败: " + error}));
}

}  // namespace
}  // namespace quillet::testing
