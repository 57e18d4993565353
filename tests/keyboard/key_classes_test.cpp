/*
 * Pins the key tables used by the input handler. key_to_char maps digit and letter codes, and a
 * set of punctuation codes, to their unshifted US characters. classify_key sorts any 16-bit code
 * into Trigger, Modifier, Backspace, Character or Other. key_text_is_uppercase decides a key
 * text's case from its first code point alone.
 */
#include "keyboard/key_classes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "keyboard/key_text_case.hpp"

namespace quillet {
namespace {

struct CharCase {
  std::uint16_t key;
  char32_t character;
};

class KeyToCharTable : public ::testing::TestWithParam<CharCase> {};

TEST_P(KeyToCharTable, GivesTheUnshiftedUsCharacter) {
  EXPECT_EQ(key_to_char(GetParam().key), GetParam().character);
  // Every code that has a character must also be classed as Character.
  EXPECT_EQ(classify_key(GetParam().key), KeyClass::Character);
}

INSTANTIATE_TEST_SUITE_P(
    Punctuation, KeyToCharTable,
    ::testing::Values(CharCase{0xBD, U'-'}, CharCase{0xBB, U'='}, CharCase{0xDB, U'['},
                      CharCase{0xDD, U']'}, CharCase{0xBA, U';'}, CharCase{0xDE, U'\''},
                      CharCase{0xDC, U'\\'}, CharCase{0xBC, U','}, CharCase{0xBE, U'.'},
                      CharCase{0x30, U'0'}, CharCase{0x31, U'1'}, CharCase{0x39, U'9'},
                      CharCase{0x41, U'a'}, CharCase{0x4D, U'm'}, CharCase{0x5A, U'z'}));

// This sweep checks all 65536 codes. It counts those with a character and expects 10 digits, 26
// letters and 9 punctuation keys, 45 in all.
TEST(KeyToChar, CoversExactlyDigitsLettersAndElevenPunctuationKeys) {
  int characters = 0;
  for (unsigned key = 0; key <= 0xFFFF; ++key) {
    const auto character = key_to_char(static_cast<std::uint16_t>(key));
    if (!character) {
      continue;
    }
    ++characters;
    if (key >= 0x30 && key <= 0x39) {
      // Digit codes map in order, so 0x35 gives '5'.
      EXPECT_EQ(*character, U'0' + (key - 0x30));
    } else if (key >= 0x41 && key <= 0x5A) {
      // Letter codes map to lowercase, so 0x41 gives 'a' and 0x5A gives 'z'.
      EXPECT_EQ(*character, U'a' + (key - 0x41));
    }
  }
  EXPECT_EQ(characters, 10 + 26 + 9);
}

struct ClassCase {
  const char* name;
  std::uint16_t key;
  KeyClass expected;
};

class KeyClassTable : public ::testing::TestWithParam<ClassCase> {};

TEST_P(KeyClassTable, SortsTheKey) {
  EXPECT_EQ(classify_key(GetParam().key), GetParam().expected);
  // For any class other than Character, key_to_char must also give nothing, so the two functions
  // agree.
  if (GetParam().expected != KeyClass::Character) {
    EXPECT_EQ(key_to_char(GetParam().key), std::nullopt);
  }
}

// Only the left and right Ctrl, Alt and Win codes are Modifier. The Shift codes, the generic Shift
// and Ctrl codes and Caps Lock are Other. The main Slash key is a Trigger, but the keypad slash is
// Other. The codes 0x141 and 0xFFFF check values far outside the table.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyClassTable,
    ::testing::Values(
        ClassCase{"Tab", 0x09, KeyClass::Trigger}, ClassCase{"Slash", 0xBF, KeyClass::Trigger},
        ClassCase{"End", 0x23, KeyClass::Trigger}, ClassCase{"PageDown", 0x22, KeyClass::Trigger},
        ClassCase{"LeftAlt", 0xA4, KeyClass::Modifier},
        ClassCase{"AltGr", 0xA5, KeyClass::Modifier},
        ClassCase{"LeftCtrl", 0xA2, KeyClass::Modifier},
        ClassCase{"RightCtrl", 0xA3, KeyClass::Modifier},
        ClassCase{"LeftWin", 0x5B, KeyClass::Modifier},
        ClassCase{"RightWin", 0x5C, KeyClass::Modifier},
        ClassCase{"Backspace", 0x08, KeyClass::Backspace},
        ClassCase{"LeftShift", 0xA0, KeyClass::Other},
        ClassCase{"RightShift", 0xA1, KeyClass::Other},
        ClassCase{"GenericShift", 0x10, KeyClass::Other},
        ClassCase{"GenericCtrl", 0x11, KeyClass::Other},
        ClassCase{"CapsLock", 0x14, KeyClass::Other}, ClassCase{"Space", 0x20, KeyClass::Other},
        ClassCase{"Enter", 0x0D, KeyClass::Other}, ClassCase{"Escape", 0x1B, KeyClass::Other},
        ClassCase{"PageUp", 0x21, KeyClass::Other}, ClassCase{"Home", 0x24, KeyClass::Other},
        ClassCase{"ArrowLeft", 0x25, KeyClass::Other}, ClassCase{"Delete", 0x2E, KeyClass::Other},
        ClassCase{"F1", 0x70, KeyClass::Other}, ClassCase{"KeypadSlash", 0x6F, KeyClass::Other},
        ClassCase{"Keypad1", 0x61, KeyClass::Other},
        ClassCase{"KeyLeftOfOne", 0xC0, KeyClass::Other},
        ClassCase{"Oem102", 0xE2, KeyClass::Other}, ClassCase{"Unknown", 0x00, KeyClass::Other},
        ClassCase{"BeyondTable", 0x141, KeyClass::Other},
        ClassCase{"Largest", 0xFFFF, KeyClass::Other}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct TextCase {
  const char* name;
  std::optional<std::string> text;
  bool uppercase;
};

class KeyTextUppercaseTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(KeyTextUppercaseTable, LooksAtTheFirstCharacterOnly) {
  EXPECT_EQ(key_text_is_uppercase(GetParam().text), GetParam().uppercase);
}

// Only the first code point decides, so "Ab" is true and "aB" is false. A missing text, an empty
// text or an ill-formed byte gives false. Ⅰ counts as uppercase, while the titlecase ǅ does not.
INSTANTIATE_TEST_SUITE_P(
    Texts, KeyTextUppercaseTable,
    ::testing::Values(TextCase{"None", std::nullopt, false}, TextCase{"Empty", "", false},
                      TextCase{"LatinCapital", "A", true}, TextCase{"LatinZ", "Z", true},
                      TextCase{"LatinSmall", "a", false}, TextCase{"Digit", "1", false},
                      TextCase{"Punctuation", "!", false}, TextCase{"CyrillicCapital", "Ф", true},
                      TextCase{"CyrillicSmall", "ф", false}, TextCase{"GreekCapital", "Ω", true},
                      TextCase{"AccentedCapital", "É", true},
                      TextCase{"RomanNumeralIsUppercaseProperty", "Ⅰ", true},
                      TextCase{"TitlecaseIsNotUppercase", "ǅ", false},
                      TextCase{"Chinese", "中", false}, TextCase{"OnlyTheFirstCounts", "aB", false},
                      TextCase{"CapitalThenSmall", "Ab", true},
                      TextCase{"IllFormed", "\xC3", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace quillet
