/*
 * Checks valid_utf8_prefix, which returns the length in bytes of the longest leading run of
 * well-formed UTF-8, against valid text, the classic malformed forms and sequences cut short.
 */
#include "io/utf8_check.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

// valid is the expected byte count; 0 means even the first byte starts no complete sequence.
struct Utf8Case {
  std::string text;
  std::size_t valid;
};

class ValidUtf8Prefix : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8Prefix, CountsTheWellFormedBytes) {
  EXPECT_EQ(valid_utf8_prefix(GetParam().text), GetParam().valid);
}

// Each malformed case puts one good ASCII byte first, so an expected 1 shows the count stops
// exactly at the bad sequence instead of dropping the whole string.
INSTANTIATE_TEST_SUITE_P(Cases, ValidUtf8Prefix,
                         ::testing::Values(Utf8Case{"", 0}, Utf8Case{"abc", 3},
                                           Utf8Case{"触发词", 9},
                                           Utf8Case{"a\xF0\x9F\x98\x80"
                                                    "b",
                                                    6},                   // emoji
                                           Utf8Case{"ab\x80", 2},         // lone continuation
                                           Utf8Case{"a\xC0\x80", 1},      // overlong NUL
                                           Utf8Case{"a\xE0\x80\xAF", 1},  // overlong three bytes
                                           Utf8Case{"a\xED\xBF\xBF", 1},  // surrogate
                                           Utf8Case{"a\xF4\x90\x80\x80", 1},     // past U+10FFFF
                                           Utf8Case{"a\xF5\x80\x80\x80", 1},     // invalid lead
                                           Utf8Case{"\xE8\xA7\xA6\xE5\x8F", 3},  // cut at the end
                                           Utf8Case{"\xE8\xA7"
                                                    "a",
                                                    0},                        // cut by ASCII
                                           Utf8Case{"\xF4\x8F\xBF\xBF", 4}));  // U+10FFFF itself

}  // namespace
}  // namespace quillet
