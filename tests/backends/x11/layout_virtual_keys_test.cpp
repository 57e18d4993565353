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
        // QWERTZ: Y and Z change places, "-" sits at the US "/" and is no trigger.
        LayoutKeyCase{"de_z", "de", "", 0, 29, vk::kKeyZ, "z", U'z'},
        LayoutKeyCase{"de_y", "de", "", 0, 52, 'Y', "y", U'y'},
        LayoutKeyCase{"de_h", "de", "", 0, 43, 'H', "h", U'h'},
        LayoutKeyCase{"de_minus_is_no_trigger", "de", "", 0, 61, vk::kOemMinus, "-", U'-'},
        LayoutKeyCase{"de_plus", "de", "", 0, 35, vk::kOemPlus, "+", U'='},
        LayoutKeyCase{"de_comma", "de", "", 0, 59, vk::kOemComma, ",", U','},
        // Undecided: the position's key, or none of its own when another key has that one.
        LayoutKeyCase{"de_o_umlaut", "de", "", 0, 47, vk::kOem1, "ö", U';'},
        LayoutKeyCase{"de_sharp_s", "de", "", 0, 20, vk::kOem8, "ß", kNothing},
        LayoutKeyCase{"de_dead_acute", "de", "", 0, 21, vk::kOem8, "", kNothing},
        LayoutKeyCase{"de_102nd", "de", "", 0, 94, vk::kOem102, "<", kNothing},
        // AZERTY: A/Q and Z/W change places, M moves next to L; the digit row keeps its digits.
        LayoutKeyCase{"fr_a", "fr", "", 0, 24, vk::kKeyA, "a", U'a'},
        LayoutKeyCase{"fr_q", "fr", "", 0, 38, 'Q', "q", U'q'},
        LayoutKeyCase{"fr_z", "fr", "", 0, 25, vk::kKeyZ, "z", U'z'},
        LayoutKeyCase{"fr_w", "fr", "", 0, 52, 'W', "w", U'w'},
        LayoutKeyCase{"fr_m", "fr", "", 0, 47, 'M', "m", U'm'},
        LayoutKeyCase{"fr_comma", "fr", "", 0, 58, vk::kOemComma, ",", U','},
        LayoutKeyCase{"fr_semicolon", "fr", "", 0, 59, vk::kOem1, ";", U';'},
        LayoutKeyCase{"fr_colon", "fr", "", 0, 60, vk::kOemPeriod, ":", U'.'},
        LayoutKeyCase{"fr_exclamation_at_the_slash_position", "fr", "", 0, 61, vk::kOem8, "!",
                      kNothing},
        LayoutKeyCase{"fr_ampersand_is_1", "fr", "", 0, 10, vk::kKey1, "&", U'1'},
        LayoutKeyCase{"fr_minus_is_6", "fr", "", 0, 15, '6', "-", U'6'},
        LayoutKeyCase{"fr_u_grave", "fr", "", 0, 48, vk::kOem7, "ù", U'\''},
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
