/*
 * Checks two text helpers case by case: trim_white_space, which strips Unicode white space from
 * both ends of a UTF-8 string, and valid_utf8_prefix, which measures how many leading bytes form
 * well-formed UTF-8.
 */
#include "io/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

// One trimming case: the input and the exact string expected back.
struct TrimCase {
  std::string text;
  std::string trimmed;
};

class TrimWhiteSpace : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpace, RemovesWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space(GetParam().text), GetParam().trimmed);
}

// Only the ends are trimmed, so inner blanks survive and a string of blanks alone comes back
// empty; white space here reaches past ASCII to the Unicode space characters listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpace,
    ::testing::Values(TrimCase{"  abc ", "abc"}, TrimCase{"\t\n\v\f\rabc\r\n", "abc"},
                      TrimCase{"\u0085\u00A0\u1680abc\u2000\u200A", "abc"},
                      TrimCase{"\u2028\u2029\u202F\u205F\u3000abc\u3000", "abc"},
                      TrimCase{" a b ", "a b"}, TrimCase{"   ", ""}, TrimCase{"", ""},
                      // U+FEFF and U+200B are no white space
                      TrimCase{"\uFEFFabc\u200B", "\uFEFFabc\u200B"},
                      TrimCase{"\u3000你 好\u3000", "你 好"}));

// valid is a byte count, not a character count: three CJK characters of three bytes each give 9.
struct Utf8Case {
  std::string text;
  std::size_t valid;
};

class ValidUtf8Prefix : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8Prefix, CountsTheWellFormedBytes) {
  EXPECT_EQ(valid_utf8_prefix(GetParam().text), GetParam().valid);
}

// A bad or unfinished sequence counts none of its bytes, so the result stops just before its lead
// byte, whether the sequence is cut at the end of the text or by an ASCII byte.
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
