#include "backends/x11/virtual_key_mapping.hpp"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace quillet::x11 {
namespace {

constexpr unsigned kEvdevOffset = 8;

constexpr std::size_t kTableSize = 256;

constexpr std::array<std::uint16_t, kTableSize> build_table() {
  std::array<std::uint16_t, kTableSize> table{};
  table.fill(vk::kNone);
  const std::pair<unsigned, std::uint16_t> entries[] = {
      {KEY_ESC, vk::kEscape},
      {KEY_1, '1'},
      {KEY_2, '2'},
      {KEY_3, '3'},
      {KEY_4, '4'},
      {KEY_5, '5'},
      {KEY_6, '6'},
      {KEY_7, '7'},
      {KEY_8, '8'},
      {KEY_9, '9'},
      {KEY_0, '0'},
      {KEY_MINUS, vk::kOemMinus},
      {KEY_EQUAL, vk::kOemPlus},
      {KEY_BACKSPACE, vk::kBack},
      {KEY_TAB, vk::kTab},
      {KEY_Q, 'Q'},
      {KEY_W, 'W'},
      {KEY_E, 'E'},
      {KEY_R, 'R'},
      {KEY_T, 'T'},
      {KEY_Y, 'Y'},
      {KEY_U, 'U'},
      {KEY_I, 'I'},
      {KEY_O, 'O'},
      {KEY_P, 'P'},
      {KEY_LEFTBRACE, vk::kOem4},
      {KEY_RIGHTBRACE, vk::kOem6},
      {KEY_ENTER, vk::kReturn},
      {KEY_LEFTCTRL, vk::kLControl},
      {KEY_A, 'A'},
      {KEY_S, 'S'},
      {KEY_D, 'D'},
      {KEY_F, 'F'},
      {KEY_G, 'G'},
      {KEY_H, 'H'},
      {KEY_J, 'J'},
      {KEY_K, 'K'},
      {KEY_L, 'L'},
      {KEY_SEMICOLON, vk::kOem1},
      {KEY_APOSTROPHE, vk::kOem7},
      {KEY_GRAVE, vk::kOem3},
      {KEY_LEFTSHIFT, vk::kLShift},
      {KEY_BACKSLASH, vk::kOem5},
      {KEY_Z, 'Z'},
      {KEY_X, 'X'},
      {KEY_C, 'C'},
      {KEY_V, 'V'},
      {KEY_B, 'B'},
      {KEY_N, 'N'},
      {KEY_M, 'M'},
      {KEY_COMMA, vk::kOemComma},
      {KEY_DOT, vk::kOemPeriod},
      {KEY_SLASH, vk::kOem2},
      {KEY_RIGHTSHIFT, vk::kRShift},
      {KEY_KPASTERISK, vk::kMultiply},
      {KEY_LEFTALT, vk::kLMenu},
      {KEY_SPACE, vk::kSpace},
      {KEY_CAPSLOCK, vk::kCapital},
      {KEY_F1, vk::kF1},
      {KEY_F2, vk::kF1 + 1},
      {KEY_F3, vk::kF1 + 2},
      {KEY_F4, vk::kF1 + 3},
      {KEY_F5, vk::kF1 + 4},
      {KEY_F6, vk::kF1 + 5},
      {KEY_F7, vk::kF1 + 6},
      {KEY_F8, vk::kF1 + 7},
      {KEY_F9, vk::kF1 + 8},
      {KEY_F10, vk::kF1 + 9},
      {KEY_NUMLOCK, vk::kNumLock},
      {KEY_SCROLLLOCK, vk::kScroll},
      {KEY_KP7, vk::kNumpad0 + 7},
      {KEY_KP8, vk::kNumpad0 + 8},
      {KEY_KP9, vk::kNumpad0 + 9},
      {KEY_KPMINUS, vk::kSubtract},
      {KEY_KP4, vk::kNumpad0 + 4},
      {KEY_KP5, vk::kNumpad0 + 5},
      {KEY_KP6, vk::kNumpad0 + 6},
      {KEY_KPPLUS, vk::kAdd},
      {KEY_KP1, vk::kNumpad0 + 1},
      {KEY_KP2, vk::kNumpad0 + 2},
      {KEY_KP3, vk::kNumpad0 + 3},
      {KEY_KP0, vk::kNumpad0},
      {KEY_KPDOT, vk::kDecimal},
      {KEY_102ND, vk::kOem102},
      {KEY_F11, vk::kF1 + 10},
      {KEY_F12, vk::kF1 + 11},
      {KEY_HENKAN, vk::kConvert},
      {KEY_MUHENKAN, vk::kNonConvert},
      {KEY_KPENTER, vk::kReturn},
      {KEY_RIGHTCTRL, vk::kRControl},
      {KEY_KPSLASH, vk::kDivide},
      {KEY_SYSRQ, vk::kSnapshot},
      {KEY_RIGHTALT, vk::kRMenu},
      {KEY_HOME, vk::kHome},
      {KEY_UP, vk::kUp},
      {KEY_PAGEUP, vk::kPrior},
      {KEY_LEFT, vk::kLeft},
      {KEY_RIGHT, vk::kRight},
      {KEY_END, vk::kEnd},
      {KEY_DOWN, vk::kDown},
      {KEY_PAGEDOWN, vk::kNext},
      {KEY_INSERT, vk::kInsert},
      {KEY_DELETE, vk::kDelete},
      {KEY_MUTE, vk::kVolumeMute},
      {KEY_VOLUMEDOWN, vk::kVolumeDown},
      {KEY_VOLUMEUP, vk::kVolumeUp},
      {KEY_PAUSE, vk::kPause},
      {KEY_KPCOMMA, vk::kSeparator},
      {KEY_HANGEUL, vk::kKana},
      {KEY_HANJA, vk::kHanja},
      {KEY_LEFTMETA, vk::kLWin},
      {KEY_RIGHTMETA, vk::kRWin},
      {KEY_COMPOSE, vk::kApps},
      {KEY_HELP, vk::kHelp},
      {KEY_CALC, vk::kLaunchApp2},
      {KEY_SLEEP, vk::kSleep},
      {KEY_COMPUTER, vk::kLaunchApp1},
      {KEY_MAIL, vk::kLaunchMail},
      {KEY_BOOKMARKS, vk::kBrowserFavorites},
      {KEY_BACK, vk::kBrowserBack},
      {KEY_FORWARD, vk::kBrowserForward},
      {KEY_NEXTSONG, vk::kMediaNext},
      {KEY_PLAYPAUSE, vk::kMediaPlayPause},
      {KEY_PREVIOUSSONG, vk::kMediaPrev},
      {KEY_STOPCD, vk::kMediaStop},
      {KEY_HOMEPAGE, vk::kBrowserHome},
      {KEY_REFRESH, vk::kBrowserRefresh},
      {KEY_F13, vk::kF13},
      {KEY_F14, vk::kF13 + 1},
      {KEY_F15, vk::kF13 + 2},
      {KEY_F16, vk::kF13 + 3},
      {KEY_F17, vk::kF13 + 4},
      {KEY_F18, vk::kF13 + 5},
      {KEY_F19, vk::kF13 + 6},
      {KEY_F20, vk::kF13 + 7},
      {KEY_F21, vk::kF13 + 8},
      {KEY_F22, vk::kF13 + 9},
      {KEY_F23, vk::kF13 + 10},
      {KEY_F24, vk::kF13 + 11},
      {KEY_SEARCH, vk::kBrowserSearch},
      {KEY_STOP, vk::kBrowserStop},
      {KEY_MEDIA, vk::kLaunchMediaSelect},
  };
  for (const auto& [evdev, vk] : entries) {
    table[evdev + kEvdevOffset] = vk;
  }
  return table;
}

constexpr auto kTable = build_table();

// Keysyms of the keypad (X11/keysymdef.h), spelled out to keep X headers out of this table.
enum KeypadSym : std::uint32_t {
  kKpHome = 0xff95,
  kKpLeft = 0xff96,
  kKpUp = 0xff97,
  kKpRight = 0xff98,
  kKpDown = 0xff99,
  kKpPrior = 0xff9a,
  kKpNext = 0xff9b,
  kKpEnd = 0xff9c,
  kKpBegin = 0xff9d,
  kKpInsert = 0xff9e,
  kKpDelete = 0xff9f,
  kKpSeparator = 0xffac,
  kKpDecimal = 0xffae,
  kKp0 = 0xffb0,
  kKp9 = 0xffb9,
};

bool is_numpad_position(std::uint16_t vk) {
  return (vk >= vk::kNumpad0 && vk <= vk::kNumpad0 + 9) || vk == vk::kDecimal;
}

}  // namespace

std::uint16_t virtual_key_at(unsigned keycode) {
  return keycode < kTable.size() ? kTable[keycode] : vk::kNone;
}

std::uint16_t follow_keypad(std::uint16_t key, std::uint32_t keysym) {
  if (!is_numpad_position(key)) {
    return key;
  }
  if (keysym >= kKp0 && keysym <= kKp9) {
    return static_cast<std::uint16_t>(vk::kNumpad0 + (keysym - kKp0));
  }
  switch (keysym) {
    case kKpHome:
      return vk::kHome;
    case kKpLeft:
      return vk::kLeft;
    case kKpUp:
      return vk::kUp;
    case kKpRight:
      return vk::kRight;
    case kKpDown:
      return vk::kDown;
    case kKpPrior:
      return vk::kPrior;
    case kKpNext:
      return vk::kNext;
    case kKpEnd:
      return vk::kEnd;
    case kKpBegin:
      return vk::kClear;
    case kKpInsert:
      return vk::kInsert;
    case kKpDelete:
      return vk::kDelete;
    case kKpDecimal:
    case kKpSeparator:
      return vk::kDecimal;
    default:
      return key;
  }
}

}  // namespace quillet::x11
