/*
 * Tests CommandArgs, which parses a command's JSON body once and then reads typed arguments by
 * key. Every error starts with "invalid args", names the key in backticks when there is one, and
 * names the command, in the form invalid_args_error builds. Parsing accepts only an object or a
 * blank body. The readers text, boolean, csv_items and conflict_decisions each check their key's
 * type. The two list readers accept rows either as objects with named fields or as arrays of fixed
 * length in a set order.
 */
#include "commands/command_args.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace quillet {
namespace {

// Every case parses with the command name cmd, which is why each expected error names `cmd`.
CommandArgs parsed(std::string_view json) {
  auto args = CommandArgs::parse("cmd", json);
  EXPECT_TRUE(args) << json << ": " << args.error();
  return std::move(*args);
}

TEST(InvalidArgsError, NamesKeyCommandAndReason) {
  EXPECT_EQ(
      invalid_args_error("add_snippet", "tag", "command add_snippet missing required key tag"),
      "invalid args `tag` for command `add_snippet`: "
      "command add_snippet missing required key tag");
}

// An empty error means the JSON must be accepted.
struct ParseCase {
  std::string_view json;
  std::string_view error;  // empty: accepted
};

// Without this, gtest would print the parameter as raw bytes instead of the JSON.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.json;
}

class ParseArgs : public ::testing::TestWithParam<ParseCase> {};

// A blank body, empty or only whitespace, is accepted as no arguments. Arrays and null get a type
// error that names what was found. Anything unparseable, including a trailing second value or
// invalid UTF-8, gets the one not-valid-JSON text.
TEST_P(ParseArgs, AcceptsOnlyAnObject) {
  const auto& [json, error] = GetParam();
  auto args = CommandArgs::parse("cmd", json);
  if (error.empty()) {
    EXPECT_TRUE(args) << args.error();
  } else {
    ASSERT_FALSE(args);
    EXPECT_EQ(args.error(), error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArgs,
    ::testing::Values(
        ParseCase{"{}", ""}, ParseCase{R"({"a":1,"b":[null]})", ""},
        ParseCase{"", ""},  // a request without a body carries no arguments
        ParseCase{" \n", ""},
        ParseCase{"[]",
                  "invalid args for command `cmd`: expected an object of arguments, "
                  "found an array"},
        ParseCase{"null",
                  "invalid args for command `cmd`: expected an object of arguments, "
                  "found null"},
        ParseCase{"{", "invalid args for command `cmd`: the arguments are not valid JSON"},
        ParseCase{R"({"a":1,})",
                  "invalid args for command `cmd`: the arguments are not valid JSON"},
        ParseCase{"{} {}", "invalid args for command `cmd`: the arguments are not valid JSON"},
        ParseCase{"{\"a\":\"\xff\"}",
                  "invalid args for command `cmd`: the arguments are not valid JSON"}));

// expected holds the value read on success or the whole error text on failure, so both outcomes
// compare in one column.
struct ScalarCase {
  std::string_view json;
  std::string_view expected;  // the value, or the error text
};

void PrintTo(const ScalarCase& c, std::ostream* out) {
  *out << c.json;
}

class TextArgument : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(TextArgument, ReadsOnlyAString) {
  const auto& [json, expected] = GetParam();
  auto value = parsed(json).text("k");
  EXPECT_EQ(value ? *value : value.error(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextArgument,
    ::testing::Values(
        ScalarCase{R"({"k":"abc"})", "abc"}, ScalarCase{R"({"k":""})", ""},
        ScalarCase{R"({"other":1,"k":" a\tb\u00e9\ud83d\ude00"})", " a\tbé😀"},
        ScalarCase{R"({"\u006b":"escaped key"})", "escaped key"},
        ScalarCase{R"({"k":null})",
                   "invalid args `k` for command `cmd`: expected a string, found null"},
        ScalarCase{R"({"k":7})",
                   "invalid args `k` for command `cmd`: expected a string, found a number"},
        ScalarCase{R"({"k":true})",
                   "invalid args `k` for command `cmd`: expected a string, found a boolean"},
        ScalarCase{R"({"k":["a"]})",
                   "invalid args `k` for command `cmd`: expected a string, found an array"},
        ScalarCase{R"({"k":{}})",
                   "invalid args `k` for command `cmd`: expected a string, found an object"},
        ScalarCase{R"({"K":"a"})",
                   "invalid args `k` for command `cmd`: command cmd missing required key k"},
        ScalarCase{R"({"k":"a","k":"b"})", "invalid args `k` for command `cmd`: duplicate key k"}));

class BooleanArgument : public ::testing::TestWithParam<ScalarCase> {};

// The value is turned into the words true or false so it can be compared with the same strings as
// errors; the string "true" and the number 1 are rejected.
TEST_P(BooleanArgument, ReadsOnlyTrueOrFalse) {
  const auto& [json, expected] = GetParam();
  auto value = parsed(json).boolean("k");
  EXPECT_EQ(value ? (*value ? "true" : "false") : value.error(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BooleanArgument,
    ::testing::Values(
        ScalarCase{R"({"k":true})", "true"}, ScalarCase{R"({"k":false})", "false"},
        ScalarCase{R"({"k":"true"})",
                   "invalid args `k` for command `cmd`: expected a boolean, found a string"},
        ScalarCase{R"({"k":1})",
                   "invalid args `k` for command `cmd`: expected a boolean, found a number"},
        ScalarCase{R"({"k":null})",
                   "invalid args `k` for command `cmd`: expected a boolean, found null"},
        ScalarCase{"{}",
                   "invalid args `k` for command `cmd`: command cmd missing required key k"}));

// The object form is read by field name in any order, and other keys are ignored even when they
// are nested. The array form is read by position as trigger, tag, content, so ["b","t2","c2"]
// becomes trigger b, tag t2, content c2. Empty strings and surrounding spaces are kept.
TEST(CsvItemsArgument, ReadsBothFormsInOrderAndSkipsOtherKeys) {
  auto items = parsed(R"({"items":[
      {"content":"c1","extra":{"deep":[1,2]},"tag":"t1","trigger":"a"},
      ["b","t2","c2"],
      {"trigger":"","tag":"","content":" spaced "}]})")
                   .csv_items("items");
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(*items, (CsvItemList{{"a", "t1", "c1"}, {"b", "t2", "c2"}, {"", "", " spaced "}}));
}

// An empty array is valid and gives no rows, not an error.
TEST(CsvItemsArgument, EmptyArrayIsNoRows) {
  auto items = parsed(R"({"items":[]})").csv_items("items");
  ASSERT_TRUE(items) << items.error();
  EXPECT_TRUE(items->empty());
}

class BadCsvItems : public ::testing::TestWithParam<ScalarCase> {};

// Each fragment is wrapped as the items value, so the cases differ only in the reason that follows
// the fixed prefix.
TEST_P(BadCsvItems, AnswerTheReasonForTheFirstBadRow) {
  const auto& [items_json, reason] = GetParam();
  auto items =
      parsed(std::string(R"({"items":)") + std::string(items_json) + "}").csv_items("items");
  ASSERT_FALSE(items);
  EXPECT_EQ(items.error(), "invalid args `items` for command `cmd`: " + std::string(reason));
}

// Fields are checked in the order trigger, tag, content, so {} reports trigger. A bad second row
// fails even after a good first one. Field names are case sensitive. Arrays must hold exactly 3
// elements. The top level must be an array.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCsvItems,
    ::testing::Values(
        ScalarCase{R"([{"tag":"t","content":"c"}])", "missing field `trigger`"},
        ScalarCase{R"([{"trigger":"a","content":"c"}])", "missing field `tag`"},
        ScalarCase{R"([{"trigger":"a","tag":"t"}])", "missing field `content`"},
        ScalarCase{R"([{}])", "missing field `trigger`"},
        ScalarCase{R"([["a","t","c"],{"Trigger":"a","tag":"t","content":"c"}])",
                   "missing field `trigger`"},
        ScalarCase{R"([{"trigger":"a","trigger":"a","tag":"t","content":"c"}])",
                   "duplicate field `trigger`"},
        ScalarCase{R"([{"trigger":"a","tag":null,"content":"c"}])",
                   "field `tag`: expected a string, found null"},
        ScalarCase{R"([["a","t"]])", "expected an array of 3 strings, found 2 elements"},
        ScalarCase{R"([["a","t","c","d"]])", "expected an array of 3 strings, found 4 elements"},
        ScalarCase{R"([["a",1,"c"]])", "field `tag`: expected a string, found a number"},
        ScalarCase{R"(["a"])", "expected an object or an array of 3 strings, found a string"},
        ScalarCase{R"({"trigger":"a","tag":"t","content":"c"})",
                   "expected an array, found an object"},
        ScalarCase{"null", "expected an array, found null"}));

// The object form ignores extra keys. The array form is [trigger, action], so ["b","skip"] gives
// trigger b with action skip.
TEST(ConflictDecisionsArgument, ReadsBothForms) {
  auto decisions =
      parsed(R"({"decisions":[{"action":"replace","trigger":"a","note":1},["b","skip"]]})")
          .conflict_decisions("decisions");
  ASSERT_TRUE(decisions) << decisions.error();
  EXPECT_EQ(*decisions, (ConflictDecisionList{{"a", "replace"}, {"b", "skip"}}));
}

class BadConflictDecisions : public ::testing::TestWithParam<ScalarCase> {};

// Each fragment is wrapped as the decisions value, so only the reason after the fixed prefix
// varies.
TEST_P(BadConflictDecisions, AnswerTheReason) {
  const auto& [decisions_json, reason] = GetParam();
  auto decisions = parsed(std::string(R"({"decisions":)") + std::string(decisions_json) + "}")
                       .conflict_decisions("decisions");
  ASSERT_FALSE(decisions);
  EXPECT_EQ(decisions.error(),
            "invalid args `decisions` for command `cmd`: " + std::string(reason));
}

// A repeated field is an error even when the first value is one that would be rejected anyway. The
// array form must hold exactly 2 elements, and a non-string action is reported by field name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadConflictDecisions,
    ::testing::Values(
        ScalarCase{R"([{"trigger":"a"}])", "missing field `action`"},
        ScalarCase{R"([{"action":"replace"}])", "missing field `trigger`"},
        ScalarCase{R"([{"trigger":"a","action":"x","action":"replace"}])",
                   "duplicate field `action`"},
        ScalarCase{R"([["a","replace","extra"]])",
                   "expected an array of 2 strings, found 3 elements"},
        ScalarCase{R"([["a",true]])", "field `action`: expected a string, found a boolean"},
        ScalarCase{R"([7])", "expected an object or an array of 2 strings, found a number"}));

}  // namespace
}  // namespace quillet
