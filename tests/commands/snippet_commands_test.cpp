/*
 * Exercises the snippet commands in two ways: as JSON calls through call(name, args), which answer
 * a CommandAnswer of an ok flag and JSON text, and as direct functions such as add_snippet and
 * update_snippet, which answer a Result. Each test seeds the snippet file with store or
 * write_file, runs one or more commands, then checks the answer against what stored() and
 * file_bytes() show afterwards. Refusals must leave the file byte for byte as it was. Failed saves
 * are forced by putting a folder or a read-only mode where the file lives.
 */
#include "commands/snippet_commands.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/os_error.hpp"
#include "command_fixture.hpp"
#include "data/json_writer.hpp"
#include "os_errors.hpp"
#ifndef _WIN32
#include "ordinary_user.hpp"
#endif

namespace quillet::testing {
namespace {

// Fixture for the command tests, adding a way to make saves fail while the commands still run
// normally.
class SnippetCommands : public CommandFixture {
 protected:
  // Makes every save fail: the file's name is taken by a folder (loading then gives no snippets).
  void block_saving() {
    // The file is removed first so the new folder can take its exact path; from then on both
    // loading and writing meet a directory.
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
  }
};

// The new snippet is appended after the one already stored, and the answer is the new snippet as
// JSON.
TEST_F(SnippetCommands, AddAnswersTheNewSnippetAndAppendsIt) {
  store({snippet("1-0001", "hi")});

  const auto answer =
      call("add_snippet", R"({"trigger":"sig","content":"<b>x</b>\n","tag":"签名"})");

  ASSERT_TRUE(answer.ok) << answer.json;
  // The id is the fixture's millisecond clock plus a dash and four digits, so a regex is matched
  // rather than a fixed string. The content's newline must come back escaped as \\n, while the
  // Chinese tag passes through unescaped.
  const std::regex form(std::string(R"(\{"id":")") + std::string(kNowMillis) +
                        R"(-\d{4}","trigger":"sig","content":"<b>x</b>\\n","tag":"签名",)" +
                        R"("created_at":"1782265889","updated_at":"1782265889"\})");
  EXPECT_TRUE(std::regex_match(answer.json, form)) << answer.json;
  const auto list = stored();
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0], snippet("1-0001", "hi"));
  EXPECT_EQ(list[1].trigger, "sig");
  EXPECT_EQ(list[1].content, "<b>x</b>\n");
  EXPECT_EQ(list[1].created_at, kNowSeconds);
  EXPECT_EQ(list[1].updated_at, kNowSeconds);
  // get_snippets must report the generated id as well, so the appended snippet is visible to a
  // later read and not only in the add answer.
  EXPECT_EQ(call("get_snippets").json.find(list[1].id) != std::string::npos, true);
}

// One row of the duplicate-trigger table: the trigger already stored, the trigger being added, and
// whether add must accept it.
struct AddCase {
  std::string_view name;
  std::string_view stored_trigger;
  std::string_view new_trigger;
  bool accepted;
};

void PrintTo(const AddCase& c, std::ostream* out) {
  *out << c.name;
}

// Runs the shared fixture once per AddCase row; PrintTo prints only the row name in failure
// output.
class AddTrigger : public SnippetCommands, public ::testing::WithParamInterface<AddCase> {};

// Duplicates are found by exact byte comparison. A change of case, or a leading or trailing blank,
// makes a trigger new. Only identical bytes are refused, with an error naming the trigger, and a
// refusal must not touch the file.
TEST_P(AddTrigger, IsRefusedOnlyWhenStoredByteForByte) {
  const auto& param = GetParam();
  const Snippet existing = snippet("1-0001", std::string(param.stored_trigger));
  store({existing});
  const auto before = file_bytes();

  const auto added = add_snippet(app, std::string(param.new_trigger), "c", "t");

  const auto list = stored();
  if (param.accepted) {
    ASSERT_TRUE(added) << added.error();
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0], existing);
    EXPECT_EQ(list[1], *added);
    EXPECT_EQ(list[1].trigger, param.new_trigger);
  } else {
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), "触发词 '" + std::string(param.new_trigger) + "' 已存在");
    EXPECT_EQ(file_bytes(), before);
  }
}

// An empty new trigger beside a non-empty stored one counts as new, and Chinese triggers are
// compared exactly like ASCII ones.
INSTANTIATE_TEST_SUITE_P(Cases, AddTrigger,
                         ::testing::Values(AddCase{"Same", "sig", "sig", false},
                                           AddCase{"OtherCase", "sig", "SIG", true},
                                           AddCase{"LeadingBlank", "sig", " sig", true},
                                           AddCase{"TrailingBlank", "sig", "sig ", true},
                                           AddCase{"Chinese", "签名", "签名", false},
                                           AddCase{"EmptyBesideOther", "sig", "", true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// The empty trigger gets no special treatment. The first add stores it. The second gets the usual
// duplicate message with an empty name between the quotes, and the first snippet's content is
// kept.
TEST_F(SnippetCommands, EmptyTriggerIsAcceptedOnce) {
  EXPECT_TRUE(call("add_snippet", R"({"trigger":"","content":"c","tag":""})").ok);
  EXPECT_EQ(call("add_snippet", R"({"trigger":"","content":"d","tag":""})"),
            (CommandAnswer{false, R"("触发词 '' 已存在")"}));
  ASSERT_EQ(stored().size(), 1U);
  EXPECT_EQ(stored()[0].content, "c");
}

TEST_F(SnippetCommands, AddDuplicateAnswersTheMessageAndWritesNothing) {
  store({snippet("1-0001", "hi")});
  const auto before = file_bytes();
  EXPECT_EQ(call("add_snippet", R"({"trigger":"hi","content":"c","tag":"t"})"),
            (CommandAnswer{false, R"("触发词 'hi' 已存在")"}));
  EXPECT_EQ(file_bytes(), before);
}

// With the folder in the way, each saving command answers only the system's error text as a JSON
// string, with no wording added. repair_data is called with no arguments and fails the same way.
TEST_F(SnippetCommands, FailedSaveAnswersTheSystemTextAlone) {
  block_saving();
  const CommandAnswer expected{false, "\"" + kFolderInTheWay + "\""};
  EXPECT_EQ(call("add_snippet", R"({"trigger":"a","content":"c","tag":"t"})"), expected);
  EXPECT_EQ(call("delete_snippet", R"({"id":"x"})"), expected);
  EXPECT_EQ(call("repair_data"), expected);
}

// The user protected the file; each command that saves answers as a plain write over it would.
TEST_F(SnippetCommands, EverySavingCommandAnswersAWriteProtectedFilesError) {
  // Both snippets share id 1-0001, so update and delete each find a target; the file must still be
  // unchanged after every one of the five commands.
  store({snippet("1-0001", "hi"), snippet("1-0001", "yo")});
  const auto before = file_bytes();
#ifdef _WIN32
  ASSERT_TRUE(SetFileAttributesW(file().c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string reason = os_error_text(ERROR_ACCESS_DENIED);
#else
  // Mode 0444 removes write permission for everyone, and the expected reason is the system text
  // for EACCES.
  ASSERT_EQ(::chmod(file().c_str(), 0444), 0);
  FilesAsOrdinaryUser user(test.root.path());
  const std::string reason = os_error_text(EACCES);
#endif
  std::string refused;
  // The reason is escaped with the same JSON writer the commands use, so the expectation is a
  // valid JSON string whatever characters the system text contains.
  write_json_string(reason, refused);
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
           {"add_snippet", R"({"trigger":"a","content":"c","tag":"t"})"},
           {"update_snippet", R"({"id":"1-0001","trigger":"hi","content":"new","tag":"t"})"},
           {"delete_snippet", R"({"id":"1-0001"})"},
           {"repair_data", "{}"},
           {"commit_import", R"({"items":[["n","t","c"]],"decisions":[]})"}}) {
    // The bytes are compared after each command, so one command writing cannot be masked by
    // another command's refusal.
    EXPECT_EQ(call(name, args), (CommandAnswer{false, refused})) << name;
    EXPECT_EQ(file_bytes(), before) << name;
  }
#ifdef _WIN32
  SetFileAttributesW(file().c_str(), FILE_ATTRIBUTE_NORMAL);  // lets the folder go afterwards
#endif
}

// The file is valid JSON, but its only element lacks fields, so the list cannot be read. Adding
// still succeeds and leaves a list of just the new snippet. Exactly one file in the folder must
// still hold the old text unchanged.
TEST_F(SnippetCommands, ChangingAnUnreadableFileKeepsItsBytesBeside) {
  write_file("[{\"id\": \"1\", \"trigger\": \"hi\"}]");
  ASSERT_TRUE(call("add_snippet", R"({"trigger":"a","content":"c","tag":"t"})").ok);
  ASSERT_EQ(stored().size(), 1U);
  int kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
    kept += read_file(entry.path()) == "[{\"id\": \"1\", \"trigger\": \"hi\"}]" ? 1 : 0;
  }
  EXPECT_EQ(kept, 1);
}

// Update answers the whole updated snippet. created_at keeps the stored value and updated_at takes
// the fixture clock. The snippets before and after it keep their positions and contents.
TEST_F(SnippetCommands, UpdateChangesTextsAndUpdatedAtOnly) {
  store({snippet("1-0001", "hi"), snippet("1-0002", "yo"), snippet("1-0003", "hey")});

  EXPECT_EQ(call("update_snippet", R"({"id":"1-0002","trigger":"yo","content":"new","tag":"n"})"),
            (CommandAnswer{true, R"({"id":"1-0002","trigger":"yo","content":"new","tag":"n",)"
                                 R"("created_at":"1700000000","updated_at":"1782265889"})"}));
  const auto list = stored();
  ASSERT_EQ(list.size(), 3U);
  EXPECT_EQ(list[0], snippet("1-0001", "hi"));
  EXPECT_EQ(list[1], (Snippet{"1-0002", "yo", "new", "n", "1700000000", "1782265889"}));
  EXPECT_EQ(list[2], snippet("1-0003", "hey"));
}

// No other snippet uses HI, so changing only the case of the snippet's own trigger is accepted.
TEST_F(SnippetCommands, UpdateToATriggerNobodyUsesSucceeds) {
  store({snippet("1-0001", "hi")});
  ASSERT_TRUE(update_snippet(app, "1-0001", "HI", "c", "t"));
  EXPECT_EQ(stored()[0].trigger, "HI");
}

// One refused update: the stored list, the id and trigger passed in, and the exact error text
// expected.
struct UpdateCase {
  std::string_view name;
  SnippetList list;
  std::string_view id;
  std::string_view trigger;
  std::string_view error;
};

void PrintTo(const UpdateCase& c, std::ostream* out) {
  *out << c.name;
}

class UpdateRefused : public SnippetCommands, public ::testing::WithParamInterface<UpdateCase> {};

// Whatever the reason for the refusal, the file bytes must be the same as before the call.
TEST_P(UpdateRefused, AnswersTheFirstFailingTestAndWritesNothing) {
  const auto& param = GetParam();
  store(param.list);
  const auto before = file_bytes();
  const auto answer = update_snippet(app, param.id, std::string(param.trigger), "content", "tag");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), param.error);
  EXPECT_EQ(file_bytes(), before);
}

// The cases fix the order of the checks: a trigger held by another snippet is refused before the
// id is looked up. Ids are matched case-sensitively, and an empty store gives not-found.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRefused,
    ::testing::Values(
        UpdateCase{"TriggerOfAnother",
                   {snippet("1", "hi"), snippet("2", "yo")},
                   "1",
                   "yo",
                   "触发词 'yo' 已被其他片段使用"},
        // The conflict test runs before the search for the id.
        UpdateCase{"ConflictBeforeNotFound",
                   {snippet("1", "hi")},
                   "missing",
                   "hi",
                   "触发词 'hi' 已被其他片段使用"},
        UpdateCase{"UnknownId", {snippet("1", "hi")}, "missing", "new", "未找到该片段"},
        UpdateCase{"EmptyStore", {}, "1", "hi", "未找到该片段"},
        UpdateCase{"IdDiffersInCase", {snippet("a", "hi")}, "A", "x", "未找到该片段"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Only the first snippet carrying id 1 is changed. The second keeps trigger yo, so after this
// update two snippets share yo.
TEST_F(SnippetCommands, UpdateOfARepeatedIdChangesOnlyTheFirst) {
  store({snippet("1", "hi"), snippet("1", "yo")});
  // Both carriers of the id are out of the conflict test, so either trigger may be taken.
  ASSERT_TRUE(update_snippet(app, "1", "yo", "new", "t"));
  const auto list = stored();
  EXPECT_EQ(list[0], (Snippet{"1", "yo", "new", "t", "1700000000", "1782265889"}));
  EXPECT_EQ(list[1], snippet("1", "yo"));
}

// Every snippet with id 1 is removed, including ones that are not adjacent, and the answer is JSON
// null.
TEST_F(SnippetCommands, DeleteRemovesEveryCarrierOfTheId) {
  store({snippet("1", "a"), snippet("2", "b"), snippet("1", "c"), snippet("3", "d")});
  EXPECT_EQ(call("delete_snippet", R"({"id":"1"})"), (CommandAnswer{true, "null"}));
  EXPECT_EQ(stored(), (SnippetList{snippet("2", "b"), snippet("3", "d")}));
}

TEST_F(SnippetCommands, DeleteOfAnUnknownIdAnswersNullAndKeepsTheList) {
  const SnippetList list{snippet("1", "a"), snippet("2", "b")};
  write_file(R"([ {"id":"1","trigger":"a","content":"content of 1","tag":"tag of 1",)"
             R"("created_at":"1700000000","updated_at":"1700000001"},)"
             R"({"id":"2","trigger":"b","content":"content of 2","tag":"tag of 2",)"
             R"("created_at":"1700000000","updated_at":"1700000001"}])");
  // The file is written by hand on one line, so a rewrite in the store's layout can be told apart
  // by its bytes.
  const auto one_line = file_bytes();

  EXPECT_EQ(call("delete_snippet", R"({"id":"9"})"), (CommandAnswer{true, "null"}));
  EXPECT_EQ(stored(), list);
  // The list is saved even when nothing went: the file is rewritten in the store's own layout.
  EXPECT_NE(file_bytes(), one_line);
}

// remove_snippets_by_id edits a list in place without the store. Matching is exact, so X removes
// nothing, and the survivors keep their relative order.
TEST(RemoveSnippetsById, KeepsTheOrderOfTheOthers) {
  SnippetList list{snippet("x", "1"), snippet("y", "2"), snippet("x", "3"), snippet("z", "4"),
                   snippet("x", "5")};
  remove_snippets_by_id(list, "x");
  EXPECT_EQ(list, (SnippetList{snippet("y", "2"), snippet("z", "4")}));
  remove_snippets_by_id(list, "X");
  EXPECT_EQ(list.size(), 2U);
}

}  // namespace
}  // namespace quillet::testing
