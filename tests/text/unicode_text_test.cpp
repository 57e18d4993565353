/*
 * Tests the UTF-8 text helpers: Unicode lower and upper case mapping, the uppercase and
 * white-space properties, trimming, counting, decoding and editing characters, and conversion to
 * and from Latin-1. Each group pins down what the helper does with ill-formed bytes. to_lower_case
 * keeps them, trimming stops at them, counting takes each as one character, decoding gives none,
 * and to_latin1 replaces them with a question mark.
 */
#include "text/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillet::text {
namespace {

struct MappingCase {
  const char* name;
  std::string text;
  std::string lower;
};

class ToLowerCase : public ::testing::TestWithParam<MappingCase> {};

// Both forms of to_lower_case are checked. The second writes into a string that already holds
// text, so it must replace that content rather than append to it.
TEST_P(ToLowerCase, UsesTheFullUnicodeMapping) {
  EXPECT_EQ(to_lower_case(GetParam().text), GetParam().lower);
  std::string reused = "previous content";
  to_lower_case(GetParam().text, reused);
  EXPECT_EQ(reused, GetParam().lower);
}

// FinalSigma expects a plain σ at the end, so no final-form rule applies. DottedCapitalI maps one
// character to two, i followed by a combining dot. IllFormedKept passes the byte 0xFF through
// unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ToLowerCase,
                         ::testing::Values(MappingCase{"Empty", "", ""},
                                           MappingCase{"Ascii", "Sig-1;X", "sig-1;x"},
                                           MappingCase{"Latin1", "ÀÉÎÕÜ", "àéîõü"},
                                           MappingCase{"Cyrillic", "ПРИВЕТ", "привет"},
                                           MappingCase{"FinalSigma", "ΟΔΟΣ", "οδος"},
                                           MappingCase{"DottedCapitalI", "İ", "i̇"},
                                           MappingCase{"MixedAsciiAndOther", "ABCé", "abcé"},
                                           MappingCase{"ChineseUnchanged", "你好", "你好"},
                                           MappingCase{"IllFormedKept", "A\xFF", "a\xFF"}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// append_upper_case adds to what out already holds, keeping the leading x. ß shows the full
// mapping, growing one character into SS.
TEST(AppendUpperCase, MapsOneCharacterFully) {
  std::string out = "x";
  append_upper_case(U'a', out);
  append_upper_case(U'1', out);
  append_upper_case(U';', out);
  append_upper_case(U'ж', out);
  append_upper_case(U'ß', out);
  EXPECT_EQ(out, "xA1;ЖSS");
}

TEST(Properties, UppercaseAndWhiteSpaceComeFromTheCharacterData) {
  EXPECT_TRUE(has_uppercase_property(U'A'));
  EXPECT_TRUE(has_uppercase_property(U'Ж'));
  EXPECT_TRUE(has_uppercase_property(U'Ⅷ'));  // Other_Uppercase, not a letter
  EXPECT_FALSE(has_uppercase_property(U'a'));
  EXPECT_FALSE(has_uppercase_property(U'ǅ'));  // titlecase
  EXPECT_FALSE(has_uppercase_property(U'7'));

  // The blanks include NEL, no-break space, ogham space mark and line separator; the streamed
  // number names whichever character fails.
  for (char32_t blank : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u1680',
                         U'\u2003', U'\u2028', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(blank)) << static_cast<unsigned>(blank);
  }
  // Zero width space and the byte order mark are not white space, and neither is NUL.
  for (char32_t other : {U'a', U'\u200B', U'\uFEFF', U'\0', U'_'}) {
    EXPECT_FALSE(is_white_space(other)) << static_cast<unsigned>(other);
  }
}

struct TrimCase {
  const char* name;
  std::string text;
  std::string trimmed;
};

class TrimWhiteSpace : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpace, RemovesWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space(GetParam().text), GetParam().trimmed);
}

// IllFormedStops: trimming at the start halts at the 0xFF byte, but the trailing space is still
// removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpace,
    ::testing::Values(TrimCase{"Empty", "", ""}, TrimCase{"OnlyBlanks", " \t\r\n", ""},
                      TrimCase{"Nothing", "a b", "a b"},
                      TrimCase{"AsciiBothEnds", "\t a b \r\n", "a b"},
                      TrimCase{"IdeographicAndNoBreakSpace", "\u3000\u00A0x\u2003", "x"},
                      TrimCase{"ZeroWidthSpaceStays", "\u200Bx\u200B", "\u200Bx\u200B"},
                      TrimCase{"ByteOrderMarkStays", "\uFEFFx", "\uFEFFx"},
                      TrimCase{"IllFormedStops", "\xFF x ", "\xFF x"},
                      TrimCase{"ChineseInside", " 你 好 ", "你 好"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A combining accent counts as its own character, and a lone 0xFF byte counts as one.
TEST(CountCharacters, CountsScalarValuesNotBytes) {
  EXPECT_EQ(count_characters(""), 0u);
  EXPECT_EQ(count_characters("abc"), 3u);
  EXPECT_EQ(count_characters("你好"), 2u);
  EXPECT_EQ(count_characters("a😀b"), 3u);
  EXPECT_EQ(count_characters("e\u0301"), 2u);
  EXPECT_EQ(count_characters("a\xFF"), 2u);
}

TEST(FirstCharacter, DecodesTheLeadingSequence) {
  EXPECT_EQ(first_character(""), std::nullopt);
  EXPECT_EQ(first_character("b"), U'b');
  EXPECT_EQ(first_character("Фx"), U'Ф');
  EXPECT_EQ(first_character("😀"), U'😀');
  // Two bytes of a three-byte sequence are not a character, so the result is empty.
  EXPECT_EQ(first_character("\xE4\xBD"), std::nullopt);
}

// A surrogate and a value past U+10FFFF append nothing. The fifth removal meets an empty string
// and leaves it empty.
TEST(Utf8Editing, AppendsAndRemovesWholeCharacters) {
  std::string text;
  append_utf8(U'a', text);
  append_utf8(U'é', text);
  append_utf8(U'中', text);
  append_utf8(U'😀', text);
  append_utf8(static_cast<char32_t>(0xD800), text);
  append_utf8(static_cast<char32_t>(0x110000), text);
  EXPECT_EQ(text, "aé中😀");
  remove_last_character(text);
  EXPECT_EQ(text, "aé中");
  remove_last_character(text);
  remove_last_character(text);
  EXPECT_EQ(text, "a");
  remove_last_character(text);
  remove_last_character(text);
  EXPECT_EQ(text, "");
}

struct Latin1Case {
  const char* name;
  std::string utf8;
  std::string latin1;
};

class ToLatin1 : public ::testing::TestWithParam<Latin1Case> {};

TEST_P(ToLatin1, KeepsLatin1AndReplacesEverythingElse) {
  EXPECT_EQ(to_latin1(GetParam().utf8), GetParam().latin1);
}

// Adjacent literals are split where the next letter is a hex digit, since "\xDFe" would read e as
// part of the escape. In IllFormed, the cut-off sequence E4 BD and the byte FF each become one
// question mark. NulKept builds its strings with a length so the NUL is not taken as their end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToLatin1,
    ::testing::Values(Latin1Case{"Ascii", "plain\ttext\r\n", "plain\ttext\r\n"},
                      Latin1Case{"Accents", "café Grüße ÿ",
                                 "caf\xE9 Gr\xFC\xDF"
                                 "e \xFF"},
                      // U+0100 is the first character past Latin-1; one replacement per character.
                      Latin1Case{"BeyondLatin1", "Āф中😀€", "?????"},
                      Latin1Case{"Mixed", "naïve 中文 ok", "na\xEFve ?? ok"},
                      Latin1Case{"IllFormed",
                                 "a\xE4\xBD"
                                 "b\xFF"
                                 "c",
                                 "a?b?c"},
                      Latin1Case{"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)},
                      Latin1Case{"Empty", "", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Converting all 256 bytes to UTF-8 and back must give the same bytes.
TEST(FromLatin1, EveryByteIsItsCharacter) {
  EXPECT_EQ(from_latin1("caf\xE9 \xA0\xFF"), "café \u00A0ÿ");
  EXPECT_EQ(from_latin1("ascii"), "ascii");
  std::string all;
  for (int byte = 0; byte < 256; ++byte) {
    all += static_cast<char>(byte);
  }
  EXPECT_EQ(to_latin1(from_latin1(all)), all);
}

}  // namespace
}  // namespace quillet::text
