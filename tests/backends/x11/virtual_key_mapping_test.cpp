// Key positions to Windows virtual keys, and the Num Lock dependent keypad keys.
#include "backends/x11/virtual_key_mapping.hpp"

#include <gtest/gtest.h>

namespace quillet::x11 {
namespace {

// One X keycode and the virtual key expected for it; virtual_key_at takes nothing but the keycode,
// and the field is unsigned, so values past 255 can be tried too.
struct PositionCase {
  unsigned keycode;
  // vk::kNone is expected for keycodes that have no key or lie past the table.
  std::uint16_t virtual_key;
};

// The fixture holds no state; each case is a separate test.
class VirtualKeyAt : public ::testing::TestWithParam<PositionCase> {};

// PositionCase has no PrintTo, so gtest would show a failing parameter only as raw bytes; the
// keycode streamed on failure is what names the failing row.
TEST_P(VirtualKeyAt, MapsThePosition) {
  EXPECT_EQ(virtual_key_at(GetParam().keycode), GetParam().virtual_key)
      << "keycode " << GetParam().keycode;
}

// X keycodes of an evdev server (kernel code + 8) with the key's Windows virtual key.
INSTANTIATE_TEST_SUITE_P(
    EveryKeyClass, VirtualKeyAt,
    ::testing::Values(
        // character keys
        PositionCase{10, 0x31}, PositionCase{18, 0x39}, PositionCase{19, 0x30},
        PositionCase{20, 0xBD}, PositionCase{21, 0xBB}, PositionCase{24, 0x51},
        PositionCase{34, 0xDB}, PositionCase{35, 0xDD}, PositionCase{38, 0x41},
        PositionCase{47, 0xBA}, PositionCase{48, 0xDE}, PositionCase{51, 0xDC},
        PositionCase{52, 0x5A}, PositionCase{55, 0x56}, PositionCase{58, 0x4D},
        PositionCase{59, 0xBC}, PositionCase{60, 0xBE},
        // trigger keys
        PositionCase{23, 0x09}, PositionCase{61, 0xBF}, PositionCase{115, 0x23},
        PositionCase{117, 0x22},
        // modifier keys
        PositionCase{37, 0xA2}, PositionCase{105, 0xA3}, PositionCase{64, 0xA4},
        PositionCase{108, 0xA5}, PositionCase{133, 0x5B}, PositionCase{134, 0x5C},
        // Backspace and other keys
        PositionCase{22, 0x08}, PositionCase{50, 0xA0}, PositionCase{62, 0xA1},
        PositionCase{66, 0x14}, PositionCase{65, 0x20}, PositionCase{36, 0x0D},
        PositionCase{9, 0x1B}, PositionCase{49, 0xC0}, PositionCase{94, 0xE2},
        PositionCase{106, 0x6F}, PositionCase{63, 0x6A}, PositionCase{82, 0x6D},
        PositionCase{86, 0x6B}, PositionCase{104, 0x0D}, PositionCase{87, 0x61},
        PositionCase{90, 0x60}, PositionCase{91, 0x6E}, PositionCase{110, 0x24},
        PositionCase{112, 0x21}, PositionCase{111, 0x26}, PositionCase{113, 0x25},
        PositionCase{114, 0x27}, PositionCase{116, 0x28}, PositionCase{118, 0x2D},
        PositionCase{119, 0x2E}, PositionCase{67, 0x70}, PositionCase{76, 0x79},
        PositionCase{95, 0x7A}, PositionCase{96, 0x7B}, PositionCase{135, 0x5D},
        PositionCase{77, 0x90}, PositionCase{127, 0x13},
        // no key, or beyond the table
        PositionCase{0, vk::kNone}, PositionCase{8, vk::kNone}, PositionCase{255, vk::kNone},
        PositionCase{300, vk::kNone}));

// Adds the keysym the key event carried; 0 stands for an event without one, as the last keypad row
// shows.
struct KeypadCase {
  unsigned keycode;
  std::uint32_t keysym;
  // The virtual key expected once follow_keypad has seen the keysym.
  std::uint16_t virtual_key;
};

// The fixture holds no state; each case is a separate test.
class VirtualKeyForEvent : public ::testing::TestWithParam<KeypadCase> {};

// The position's virtual key is looked up first and follow_keypad may swap it for one that matches
// the keysym. The same keypad position gives different answers: keycode 87 gives 0x61 with KP_1
// and 0x23 with KP_End. A non-keypad position always keeps its table value, even when it is handed
// a keypad keysym.
TEST_P(VirtualKeyForEvent, FollowsWhatTheKeypadKeyProduces) {
  const auto& c = GetParam();
  EXPECT_EQ(follow_keypad(virtual_key_at(c.keycode), c.keysym), c.virtual_key);
}

// Keycode 91 shows both sides: KP_Delete gives 0x2E, while KP_Decimal gives 0x6E, the same as its
// position table entry. The last three rows repeat values from the position table (115 gives 0x23,
// 106 gives 0x6F, 38 gives 0x41), which proves the keysym was ignored.
INSTANTIATE_TEST_SUITE_P(Keypad, VirtualKeyForEvent,
                         ::testing::Values(KeypadCase{87, 0xffb1, 0x61},  // KP_1: VK_NUMPAD1
                                           KeypadCase{87, 0xff9c, 0x23},  // KP_End: VK_END
                                           KeypadCase{89, 0xff9b, 0x22},  // KP_Next: VK_NEXT
                                           KeypadCase{79, 0xff95, 0x24},  // KP_Home
                                           KeypadCase{84, 0xff9d, 0x0C},  // KP_Begin: VK_CLEAR
                                           KeypadCase{90, 0xff9e, 0x2D},  // KP_Insert
                                           KeypadCase{91, 0xff9f, 0x2E},  // KP_Delete
                                           KeypadCase{91, 0xffae, 0x6E},  // KP_Decimal
                                           KeypadCase{87, 0, 0x61},       // no keysym: the position
                                           // other keys never follow the keysym
                                           KeypadCase{115, 0xffb1, 0x23},
                                           KeypadCase{106, 0xffaf, 0x6F},
                                           KeypadCase{38, 0x0444, 0x41}));

}  // namespace
}  // namespace quillet::x11
