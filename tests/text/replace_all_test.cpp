/*
 * Checks replace_all, which edits a string in place, against a table of cases; the last argument
 * to INSTANTIATE_TEST_SUITE_P turns each case's name into its test name, so the names must be
 * distinct identifiers.
 */
#include "text/replace_all.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillet::text {
namespace {

struct ReplaceCase {
  const char* name;
  std::string text, from, to, result;
};

class ReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAll, ReplacesEveryOccurrenceLeftToRight) {
  std::string text = GetParam().text;
  replace_all(text, GetParam().from, GetParam().to);
  EXPECT_EQ(text, GetParam().result);
}

// NoRescanOfOutput: each a becomes aa without the inserted text being searched again, so aaa gives
// six a. NonOverlapping: matches are consumed left to right, so aaaa gives bb, not three b. An
// empty from leaves the text as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAll,
    ::testing::Values(ReplaceCase{"None", "abc", "x", "y", "abc"},
                      ReplaceCase{"Every", "a-b-c", "-", "+", "a+b+c"},
                      ReplaceCase{"Grows", "\n\n", "\n", "\r\n", "\r\n\r\n"},
                      ReplaceCase{"Shrinks", "<br><br>", "<br>", "", ""},
                      ReplaceCase{"NoRescanOfOutput", "aaa", "a", "aa", "aaaaaa"},
                      ReplaceCase{"NonOverlapping", "aaaa", "aa", "b", "bb"},
                      ReplaceCase{"EmptyFromLeavesText", "abc", "", "x", "abc"},
                      ReplaceCase{"CaseSensitive", "<BR><br>", "<br>", "|", "<BR>|"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace quillet::text
