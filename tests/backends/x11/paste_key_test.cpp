// The key that types "v" in the active group, and the spare keycode for a group without one,
// under keymaps compiled from layout names.
#include "backends/x11/paste_key.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "named_keymap.hpp"

namespace quillet::x11 {
namespace {

struct PasteKeyCase {
  const char* name;
  std::string layout;
  std::string variant;
  unsigned group;
  std::optional<unsigned> v_key;
  friend void PrintTo(const PasteKeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyTypingV : public ::testing::TestWithParam<PasteKeyCase> {};

TEST_P(KeyTypingV, FindsItInTheActiveGroup) {
  const PasteKeyCase& c = GetParam();
  testing::NamedKeymap keymap(c.layout, c.variant);
  ASSERT_TRUE(keymap.valid()) << "no keymap for " << c.layout;
  keymap.lock_group(c.group);
  const auto key = key_typing(keymap.keymap(), keymap.state(), kKeysymV, kVPositionKeycode);
  EXPECT_EQ(key, c.v_key);
  if (key) {
    EXPECT_EQ(keymap.text_of(*key), "v");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyTypingV,
    ::testing::Values(PasteKeyCase{"us", "us", "", 0, 55}, PasteKeyCase{"de", "de", "", 0, 55},
                      PasteKeyCase{"fr", "fr", "", 0, 55},
                      // Dvorak types "v" at the US "." position.
                      PasteKeyCase{"dvorak", "us", "dvorak", 0, 60},
                      PasteKeyCase{"ru", "ru", "", 0, std::nullopt},
                      PasteKeyCase{"us_ru_us_active", "us,ru", "", 0, 55},
                      PasteKeyCase{"us_ru_ru_active", "us,ru", "", 1, std::nullopt},
                      PasteKeyCase{"ru_us_us_active", "ru,us", "", 1, 55}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SpareKeycode, IsAKeycodeWithoutSymbols) {
  for (const char* layout : {"us", "ru", "us,ru"}) {
    testing::NamedKeymap keymap(layout);
    ASSERT_TRUE(keymap.valid()) << layout;
    const auto spare = spare_keycode(keymap.keymap());
    ASSERT_TRUE(spare.has_value()) << layout;
    EXPECT_LE(*spare, 255U);
    for (unsigned group : {0U, 1U}) {
      keymap.lock_group(group);
      EXPECT_EQ(xkb_state_key_get_one_sym(keymap.state(), *spare), XKB_KEY_NoSymbol) << layout;
    }
    // Every keycode above it has symbols: it is the highest free one.
    for (unsigned key = *spare + 1; key <= std::min(xkb_keymap_max_keycode(keymap.keymap()), 255U);
         ++key) {
      EXPECT_GT(xkb_keymap_num_layouts_for_key(keymap.keymap(), key), 0U) << key;
    }
  }
}

}  // namespace
}  // namespace quillet::x11
