/*
 * Tests handle_command through the fixture's counted application handle. A command name must match
 * exactly, and its argument object is checked key by key before the command's body runs. Each
 * answer checked here, whether it succeeds or fails, is a single JSON value. A refused call makes
 * no data-folder look-up, leaves the bytes of snippets.json as they were, and leaves the switch
 * and the tooltip untouched. A body that throws still answers once, with the exception's text. The
 * parameterised table pins the exact wording of each refusal.
 */
#include "commands/handle_command.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command_fixture.hpp"
#include "platform/clock.hpp"

namespace quillet::testing {
namespace {

// Adds nothing to the fixture and only names the suite.
class HandleCommand : public CommandFixture {};

// Each name differs from a real command only by letter case, a leading or trailing space, or a
// missing letter, or it is empty. None is handled, so handle_command gives no value at all rather
// than an error answer.
TEST_F(HandleCommand, NamesAreMatchedByteForByte) {
  for (std::string_view name :
       {"Get_snippets", "get_snippets ", " get_snippets", "GET_SNIPPETS", "", "get_snippet"}) {
    EXPECT_FALSE(handle_command(app, name, "{}").has_value()) << name;
  }
  // The 13-byte view includes the trailing NUL byte. A name with an embedded NUL is therefore not
  // cut off there and matched as get_snippets.
  EXPECT_FALSE(handle_command(app, std::string_view("get_snippets\0", 13), "{}").has_value());
  // Zero look-ups shows that unknown names are turned away before the store is reached.
  EXPECT_EQ(folders->lookups(), 0);
}

// The unknown key and its nested value are skipped without complaint. The misnamed trigger of type
// number is skipped as well, because get_snippets takes no such key.
TEST_F(HandleCommand, ArgumentKeysThatACommandDoesNotTakeAreIgnored) {
  store({snippet("1-0001", "hi")});
  // The expected text also fixes the field order of each listed snippet: id, trigger, content,
  // tag, created_at, updated_at.
  EXPECT_EQ(call("get_snippets", R"({"unused":[1,{"x":null}],"trigger":5})"),
            (CommandAnswer{true, R"([{"id":"1-0001","trigger":"hi","content":"content of 1-0001",)"
                                 R"("tag":"tag of 1-0001","created_at":"1700000000",)"
                                 R"("updated_at":"1700000001"}])"}));
}

// Each case is a file that cannot be read as snippets: empty, not JSON, an element missing its
// fields, or an object instead of an array. Each one lists as an empty array instead of failing
// the command.
TEST_F(HandleCommand, UnreadableStoreListsAsEmpty) {
  for (std::string_view bytes : {"", "not json", "[{\"id\":\"x\"}]", "{}"}) {
    // The fixture's write_file replaces snippets.json directly, without a counted look-up.
    write_file(std::string(bytes));
    EXPECT_EQ(call("get_snippets"), (CommandAnswer{true, "[]"})) << bytes;
  }
}

// The quote and backslash inside the trigger come back escaped within the error text. The refusal
// therefore stays one valid JSON string.
TEST_F(HandleCommand, ErrorTextAnswersAsOneJsonString) {
  store({snippet("1-0001", "say \"hi\"\\")});
  EXPECT_EQ(call("add_snippet", R"({"trigger":"say \"hi\"\\","content":"c","tag":"t"})"),
            (CommandAnswer{false, R"("触发词 'say \"hi\"\\' 已存在")"}));
}

// Both the wrong shape and the parse error are caught before the body runs, so the folders are
// never asked for and the file keeps its bytes.
TEST_F(HandleCommand, MalformedArgumentObjectIsRefusedBeforeTheBody) {
  store({snippet("1-0001", "hi")});
  const auto before = file_bytes();
  const int lookups = folders->lookups();
  EXPECT_EQ(
      call("delete_snippet", R"(["1-0001"])"),
      (CommandAnswer{false, R"("invalid args for command `delete_snippet`: expected an object of )"
                            R"(arguments, found an array")"}));
  // A truncated object is a parse failure, which is reported in different words from a valid value
  // of the wrong shape.
  EXPECT_EQ(
      call("repair_data", "{"),
      (CommandAnswer{false, R"("invalid args for command `repair_data`: the arguments are not )"
                            R"(valid JSON")"}));
  EXPECT_EQ(folders->lookups(), lookups);
  EXPECT_EQ(file_bytes(), before);
}

// A clock that fails in a way no body expects.
class BrokenClock final : public Clock {
 public:
  // Throwing here raises an exception that the add_snippet body does not handle itself.
  std::chrono::system_clock::time_point now() const override {
    throw std::runtime_error("clock broke");
  }
};

// The thrown text becomes the answer. No snippets.json exists afterwards, because nothing was
// stored before the call and the failed add writes nothing.
TEST_F(HandleCommand, AnUnexpectedFailureStillAnswersOnceAndWritesNothing) {
  // Only the counted handle gets the broken clock; test.app keeps the fixture's fake one.
  app.clock = std::make_shared<BrokenClock>();
  EXPECT_EQ(call("add_snippet", R"({"trigger":"a","content":"c","tag":"t"})"),
            (CommandAnswer{false, R"("clock broke")"}));
  EXPECT_FALSE(file_bytes());
}

// One row of the table: the command, its raw argument text, and the unquoted error the answer must
// carry.
struct BadCall {
  std::string_view command;
  std::string_view args;
  std::string_view error;
};

// Lets GoogleTest name a failing row by its command and arguments.
void PrintTo(const BadCall& call, std::ostream* out) {
  *out << call.command << " " << call.args;
}

class BadCalls : public CommandFixture, public ::testing::WithParamInterface<BadCall> {};

// Every refused call leaves the store unread and unwritten, the switch and the tooltip as they
// were.
TEST_P(BadCalls, AreRefusedBeforeTheBodyRuns) {
  const auto& [command, args, error] = GetParam();
  // store() bypasses the count, so the look-up count must still read zero after the call.
  store({snippet("1-0001", "hi"), snippet("1-0002", "yo")});
  const auto before = file_bytes();

  const auto answer = call(command, args);

  EXPECT_FALSE(answer.ok);
  // The error is wrapped in quotes without escaping, which matches only because none of the
  // table's messages holds a quote or backslash.
  EXPECT_EQ(answer.json, "\"" + std::string(error) + "\"");
  EXPECT_EQ(folders->lookups(), 0);
  EXPECT_EQ(file_bytes(), before);
  // The fixture resets the switch to its start value, which this shows is on.
  EXPECT_TRUE(LISTENER_ENABLED.load());
  EXPECT_TRUE(tooltip_states->empty());
}

constexpr std::string_view kAddMissingTag =
    "invalid args `tag` for command `add_snippet`: command add_snippet missing required key tag";

// Each row names the failing key in backticks together with the command. A missing key, a wrong
// type (naming the type found) and a duplicate key each have their own wording. "Enabled" does not
// satisfy "enabled", because keys are matched with case.
INSTANTIATE_TEST_SUITE_P(
    Table, BadCalls,
    ::testing::Values(
        BadCall{"add_snippet", R"({"trigger":"a","content":"c"})", kAddMissingTag},
        BadCall{"add_snippet", "{}",
                "invalid args `trigger` for command `add_snippet`: command add_snippet missing "
                "required key trigger"},
        BadCall{"add_snippet", R"({"trigger":"a","content":null,"tag":"t"})",
                "invalid args `content` for command `add_snippet`: expected a string, found null"},
        // Only the first failing key is reported, in the command's order of keys.
        BadCall{"add_snippet", R"({"tag":1,"content":2,"trigger":3})",
                "invalid args `trigger` for command `add_snippet`: expected a string, found a "
                "number"},
        BadCall{"update_snippet", R"({"trigger":"a","content":"c","tag":"t"})",
                "invalid args `id` for command `update_snippet`: command update_snippet missing "
                "required key id"},
        BadCall{"update_snippet", R"({"id":"1-0001","trigger":"a","content":null,"tag":"t"})",
                "invalid args `content` for command `update_snippet`: expected a string, found "
                "null"},
        BadCall{"update_snippet", R"({"id":"1-0001","trigger":"a","content":"c","tag":["t"]})",
                "invalid args `tag` for command `update_snippet`: expected a string, found an "
                "array"},
        BadCall{"update_snippet", R"({"id":1,"trigger":"a","content":"c","tag":"t"})",
                "invalid args `id` for command `update_snippet`: expected a string, found a "
                "number"},
        BadCall{"delete_snippet", "{}",
                "invalid args `id` for command `delete_snippet`: command delete_snippet missing "
                "required key id"},
        BadCall{"delete_snippet", R"({"id":null})",
                "invalid args `id` for command `delete_snippet`: expected a string, found null"},
        BadCall{"delete_snippet", R"({"id":"1-0001","id":"1-0002"})",
                "invalid args `id` for command `delete_snippet`: duplicate key id"},
        BadCall{"toggle_listener", R"({"enabled":"true"})",
                "invalid args `enabled` for command `toggle_listener`: expected a boolean, found "
                "a string"},
        BadCall{"toggle_listener", R"({"enabled":0})",
                "invalid args `enabled` for command `toggle_listener`: expected a boolean, found "
                "a number"},
        BadCall{"toggle_listener", R"({"Enabled":false})",
                "invalid args `enabled` for command `toggle_listener`: command toggle_listener "
                "missing required key enabled"}));

}  // namespace
}  // namespace quillet::testing
