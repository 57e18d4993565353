// Which virtual key a key press gets under a layout, and what it then types and adds to the
// typed word, under keymaps compiled from layout names.
#include "backends/x11/layout_virtual_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "backends/x11/virtual_key_mapping.hpp"
#include "keyboard/key_classes.hpp"
#include "named_keymap.hpp"

namespace quillet::x11 {
namespace {

struct LayoutKeyCase {
  const char* name;
  std::string layout;
  std::string variant;
  unsigned group;
  unsigned keycode;
  std::uint16_t virtual_key;
  std::string typed;             // unshifted, as the layout has it ("" for a dead key)
  std::optional<char32_t> adds;  // to the typed word
  friend void PrintTo(const LayoutKeyCase& c, std::ostream* os) { *os << c.name; }
};

class LayoutKey : public ::testing::TestWithParam<LayoutKeyCase> {};

TEST_P(LayoutKey, GetsTheVirtualKeyOfWhatItTypes) {
  const LayoutKeyCase& c = GetParam();
  testing::NamedKeymap keymap(c.layout, c.variant);
  ASSERT_TRUE(keymap.valid()) << "no keymap for " << c.layout;
  keymap.lock_group(c.group);
  const LayoutVirtualKeys keys(keymap.keymap());
  EXPECT_EQ(keymap.text_of(c.keycode), c.typed);
  EXPECT_EQ(keys.at(c.keycode, c.group), c.virtual_key);
  const std::uint16_t key = keys.at(c.keycode, c.group);
  EXPECT_EQ(classify_key(key) == KeyClass::Trigger ? std::nullopt : key_to_char(key), c.adds);
}

constexpr auto kNothing = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutKey,
    ::testing::Values(
        // US: every key at its position.
        LayoutKeyCase{"us_a", "us", "", 0, 38, vk::kKeyA, "a", U'a'},
        LayoutKeyCase{"us_slash_is_the_trigger", "us", "", 0, 61, vk::kOem2, "/", kNothing},
        LayoutKeyCase{"us_minus", "us", "", 0, 20, vk::kOemMinus, "-", U'-'},
        LayoutKeyCase{"us_1", "us", "", 0, 10, vk::kKey1, "1", U'1'},
        LayoutKeyCase{"us_semicolon", "us", "", 0, 47, vk::kOem1, ";", U';'},
        LayoutKeyCase{"us_keypad_divide", "us", "", 0, 106, vk::kDivide, "/", kNothing},
        // QWERTZ: Y and Z change places by their letters.
        LayoutKeyCase{"de_z", "de", "", 0, 29, vk::kKeyZ, "z", U'z'},
        LayoutKeyCase{"de_y", "de", "", 0, 52, 'Y', "y", U'y'},
        LayoutKeyCase{"de_h", "de", "", 0, 43, 'H', "h", U'h'},
        LayoutKeyCase{"de_1", "de", "", 0, 10, vk::kKey1, "1", U'1'},
        // German punctuation as Windows' German table names it: "#" beside Enter is the "/"
        // key and ends a word; "-" at the US "/" is no trigger.
        LayoutKeyCase{"de_circumflex", "de", "", 0, 49, vk::kOem5, "", U'\\'},
        LayoutKeyCase{"de_sharp_s", "de", "", 0, 20, vk::kOem4, "ß", U'['},
        LayoutKeyCase{"de_dead_acute", "de", "", 0, 21, vk::kOem6, "", U']'},
        LayoutKeyCase{"de_u_umlaut", "de", "", 0, 34, vk::kOem1, "ü", U';'},
        LayoutKeyCase{"de_plus", "de", "", 0, 35, vk::kOemPlus, "+", U'='},
        LayoutKeyCase{"de_o_umlaut", "de", "", 0, 47, vk::kOem3, "ö", kNothing},
        LayoutKeyCase{"de_a_umlaut", "de", "", 0, 48, vk::kOem7, "ä", U'\''},
        LayoutKeyCase{"de_number_sign_is_the_trigger", "de", "", 0, 51, vk::kOem2, "#", kNothing},
        LayoutKeyCase{"de_comma", "de", "", 0, 59, vk::kOemComma, ",", U','},
        LayoutKeyCase{"de_period", "de", "", 0, 60, vk::kOemPeriod, ".", U'.'},
        LayoutKeyCase{"de_minus_is_no_trigger", "de", "", 0, 61, vk::kOemMinus, "-", U'-'},
        LayoutKeyCase{"de_102nd", "de", "", 0, 94, vk::kOem102, "<", kNothing},
        // A variant that differs in its dead keys only, and Austria's German, keep the table.
        LayoutKeyCase{"de_nodeadkeys_number_sign", "de", "nodeadkeys", 0, 51, vk::kOem2, "#",
                      kNothing},
        LayoutKeyCase{"de_nodeadkeys_circumflex", "de", "nodeadkeys", 0, 49, vk::kOem5, "^", U'\\'},
        LayoutKeyCase{"at_number_sign", "at", "", 0, 51, vk::kOem2, "#", kNothing},
        // AZERTY: A/Q and Z/W change places, M moves next to L; the digit row keeps its digits.
        LayoutKeyCase{"fr_a", "fr", "", 0, 24, vk::kKeyA, "a", U'a'},
        LayoutKeyCase{"fr_q", "fr", "", 0, 38, 'Q', "q", U'q'},
        LayoutKeyCase{"fr_z", "fr", "", 0, 25, vk::kKeyZ, "z", U'z'},
        LayoutKeyCase{"fr_w", "fr", "", 0, 52, 'W', "w", U'w'},
        LayoutKeyCase{"fr_m", "fr", "", 0, 47, 'M', "m", U'm'},
        LayoutKeyCase{"fr_ampersand_is_1", "fr", "", 0, 10, vk::kKey1, "&", U'1'},
        LayoutKeyCase{"fr_minus_is_6", "fr", "", 0, 15, '6', "-", U'6'},
        LayoutKeyCase{"fr_a_grave_is_0", "fr", "", 0, 19, vk::kKey0, "à", U'0'},
        // French punctuation as Windows' French table names it: ":" is the "/" key and ends
        // a word, "!" at the US "/" is a key of its own.
        LayoutKeyCase{"fr_two_superior", "fr", "", 0, 49, vk::kOem7, "²", U'\''},
        LayoutKeyCase{"fr_right_parenthesis", "fr", "", 0, 20, vk::kOem4, ")", U'['},
        LayoutKeyCase{"fr_equals", "fr", "", 0, 21, vk::kOemPlus, "=", U'='},
        LayoutKeyCase{"fr_dead_circumflex", "fr", "", 0, 34, vk::kOem6, "", U']'},
        LayoutKeyCase{"fr_dollar", "fr", "", 0, 35, vk::kOem1, "$", U';'},
        LayoutKeyCase{"fr_u_grave", "fr", "", 0, 48, vk::kOem3, "ù", kNothing},
        LayoutKeyCase{"fr_asterisk", "fr", "", 0, 51, vk::kOem5, "*", U'\\'},
        LayoutKeyCase{"fr_comma", "fr", "", 0, 58, vk::kOemComma, ",", U','},
        LayoutKeyCase{"fr_semicolon", "fr", "", 0, 59, vk::kOemPeriod, ";", U'.'},
        LayoutKeyCase{"fr_colon_is_the_trigger", "fr", "", 0, 60, vk::kOem2, ":", kNothing},
        LayoutKeyCase{"fr_exclamation_at_the_slash_position", "fr", "", 0, 61, vk::kOem8, "!",
                      kNothing},
        LayoutKeyCase{"fr_102nd", "fr", "", 0, 94, vk::kOem102, "<", kNothing},
        LayoutKeyCase{"fr_nodeadkeys_colon", "fr", "nodeadkeys", 0, 60, vk::kOem2, ":", kNothing},
        // A Latin layout without a known Windows table: punctuation by the mark it types.
        LayoutKeyCase{"it_comma", "it", "", 0, 59, vk::kOemComma, ",", U','},
        LayoutKeyCase{"it_minus_is_no_trigger", "it", "", 0, 61, vk::kOemMinus, "-", U'-'},
        LayoutKeyCase{"it_e_grave_is_undecided", "it", "", 0, 34, vk::kOem4, "è", U'['},
        // Russian alone: no Latin letters, so every key keeps its US position.
        LayoutKeyCase{"ru_ef_is_a", "ru", "", 0, 38, vk::kKeyA, "ф", U'a'},
        LayoutKeyCase{"ru_em_is_v", "ru", "", 0, 55, 'V', "м", U'v'},
        LayoutKeyCase{"ru_period_is_the_slash_key", "ru", "", 0, 61, vk::kOem2, ".", kNothing},
        LayoutKeyCase{"ru_yu_is_period", "ru", "", 0, 60, vk::kOemPeriod, "ю", U'.'},
        LayoutKeyCase{"ru_1", "ru", "", 0, 10, vk::kKey1, "1", U'1'},
        // US and Russian: each group by its own rule.
        LayoutKeyCase{"us_ru_russian_active_ef", "us,ru", "", 1, 38, vk::kKeyA, "ф", U'a'},
        LayoutKeyCase{"us_ru_russian_active_slash", "us,ru", "", 1, 61, vk::kOem2, ".", kNothing},
        LayoutKeyCase{"us_ru_us_active_a", "us,ru", "", 0, 38, vk::kKeyA, "a", U'a'},
        LayoutKeyCase{"ru_de_german_active_z", "ru,de", "", 1, 29, vk::kKeyZ, "z", U'z'},
        LayoutKeyCase{"ru_de_german_active_number_sign", "ru,de", "", 1, 51, vk::kOem2, "#",
                      kNothing},
        LayoutKeyCase{"de_ru_russian_active_slash", "de,ru", "", 1, 61, vk::kOem2, ".", kNothing},
        LayoutKeyCase{"us_fr_us_active_period", "us,fr", "", 0, 60, vk::kOemPeriod, ".", U'.'},
        LayoutKeyCase{"us_fr_french_active_colon", "us,fr", "", 1, 60, vk::kOem2, ":", kNothing},
        // Dvorak: everything follows the symbol.
        LayoutKeyCase{"dvorak_apostrophe", "us", "dvorak", 0, 24, vk::kOem7, "'", U'\''},
        LayoutKeyCase{"dvorak_slash_is_the_trigger", "us", "dvorak", 0, 34, vk::kOem2, "/",
                      kNothing},
        LayoutKeyCase{"dvorak_z_at_the_slash_position", "us", "dvorak", 0, 61, vk::kKeyZ, "z",
                      U'z'},
        LayoutKeyCase{"dvorak_v", "us", "dvorak", 0, 60, 'V', "v", U'v'}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(LayoutVirtualKeys, KeysOutsideTheCharacterBlockKeepTheirPositions) {
  for (const char* layout : {"us", "de", "fr", "ru", "us,ru"}) {
    testing::NamedKeymap keymap(layout);
    ASSERT_TRUE(keymap.valid()) << layout;
    const LayoutVirtualKeys keys(keymap.keymap());
    for (unsigned group = 0; group < 4; ++group) {
      for (unsigned keycode : {22U, 23U, 36U, 37U, 50U, 62U, 64U, 65U, 106U, 108U, 115U, 117U}) {
        EXPECT_EQ(keys.at(keycode, group), virtual_key_at(keycode))
            << layout << " group " << group << " keycode " << keycode;
      }
    }
  }
}

TEST(LayoutVirtualKeys, WithoutAKeymapEveryKeyIsAtItsPosition) {
  const LayoutVirtualKeys keys;
  for (unsigned keycode = 0; keycode < 256; ++keycode) {
    EXPECT_EQ(keys.at(keycode, 0), virtual_key_at(keycode));
  }
  EXPECT_EQ(keys.at(300, 0), vk::kNone);
}

}  // namespace
}  // namespace quillet::x11
