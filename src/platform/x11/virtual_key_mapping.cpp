/*
 * Maps X keycodes to Windows virtual-key codes. A constant 256-entry table is built at compile
 * time from kernel evdev key codes, and virtual_key_at reads it. virtual_key_for_event then lets
 * the keysym decide what a keypad digit or decimal key reports. Keys absent from the list read as
 * kNoVirtualKey, and both functions read only the constant table.
 */
#include "platform/x11/virtual_keys.hpp"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace quillet::x11 {
namespace {

// X keycodes under the evdev driver are the kernel's codes plus 8: KEY_ESC, code 1, arrives as X
// keycode 9, so table slot 9 holds kEscape.
constexpr unsigned kEvdevOffset = 8;

// Windows virtual-key codes used below.
enum Vk : std::uint16_t {
  kBack = 0x08,
  kTab = 0x09,
  kClear = 0x0C,
  kReturn = 0x0D,
  kPause = 0x13,
  kCapital = 0x14,
  kKana = 0x15,
  kHanja = 0x19,
  kEscape = 0x1B,
  kConvert = 0x1C,
  kNonConvert = 0x1D,
  kSpace = 0x20,
  kPrior = 0x21,
  kNext = 0x22,
  kEnd = 0x23,
  kHome = 0x24,
  kLeft = 0x25,
  kUp = 0x26,
  kRight = 0x27,
  kDown = 0x28,
  kSnapshot = 0x2C,
  kInsert = 0x2D,
  kDelete = 0x2E,
  kHelp = 0x2F,
  kLWin = 0x5B,
  kRWin = 0x5C,
  kApps = 0x5D,
  kSleep = 0x5F,
  kNumpad0 = 0x60,
  kMultiply = 0x6A,
  kAdd = 0x6B,
  kSeparator = 0x6C,
  kSubtract = 0x6D,
  kDecimal = 0x6E,
  kDivide = 0x6F,
  kF1 = 0x70,
  kF13 = 0x7C,
  kNumLock = 0x90,
  kScroll = 0x91,
  kLShift = 0xA0,
  kRShift = 0xA1,
  kLControl = 0xA2,
  kRControl = 0xA3,
  kLMenu = 0xA4,
  kRMenu = 0xA5,
  kBrowserBack = 0xA6,
  kBrowserForward = 0xA7,
  kBrowserRefresh = 0xA8,
  kBrowserStop = 0xA9,
  kBrowserSearch = 0xAA,
  kBrowserFavorites = 0xAB,
  kBrowserHome = 0xAC,
  kVolumeMute = 0xAD,
  kVolumeDown = 0xAE,
  kVolumeUp = 0xAF,
  kMediaNext = 0xB0,
  kMediaPrev = 0xB1,
  kMediaStop = 0xB2,
  kMediaPlayPause = 0xB3,
  kLaunchMail = 0xB4,
  kLaunchMediaSelect = 0xB5,
  kLaunchApp1 = 0xB6,
  kLaunchApp2 = 0xB7,
  kOem1 = 0xBA,  // ;
  kOemPlus = 0xBB,
  kOemComma = 0xBC,
  kOemMinus = 0xBD,
  kOemPeriod = 0xBE,
  kOem2 = 0xBF,  // /
  kOem3 = 0xC0,  // `
  kOem4 = 0xDB,  // [
  kOem5 = 0xDC,  // backslash
  kOem6 = 0xDD,  // ]
  kOem7 = 0xDE,  // '
  kOem102 = 0xE2,
};

// There is one slot per X keycode from 0 to 255, so every evdev code in the list must stay below
// 248 for the offset index to land inside the table.
constexpr std::size_t kTableSize = 256;

constexpr std::array<std::uint16_t, kTableSize> build_table() {
  std::array<std::uint16_t, kTableSize> table{};
  // Every slot starts as kNoVirtualKey, so keycodes the list skips, including 0 to 7 below the
  // offset, report no virtual key.
  table.fill(kNoVirtualKey);
  // Entries go by physical position: each key gets the virtual key of its US-layout legend. Runs
  // such as F2 to F12 or the keypad digits are offsets from the first code, so KEY_F5 gives 0x70 +
  // 4 = 0x74. Enter and keypad Enter both give kReturn.
  const std::pair<unsigned, std::uint16_t> entries[] = {
      {KEY_ESC, kEscape},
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
      {KEY_MINUS, kOemMinus},
      {KEY_EQUAL, kOemPlus},
      {KEY_BACKSPACE, kBack},
      {KEY_TAB, kTab},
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
      {KEY_LEFTBRACE, kOem4},
      {KEY_RIGHTBRACE, kOem6},
      {KEY_ENTER, kReturn},
      {KEY_LEFTCTRL, kLControl},
      {KEY_A, 'A'},
      {KEY_S, 'S'},
      {KEY_D, 'D'},
      {KEY_F, 'F'},
      {KEY_G, 'G'},
      {KEY_H, 'H'},
      {KEY_J, 'J'},
      {KEY_K, 'K'},
      {KEY_L, 'L'},
      {KEY_SEMICOLON, kOem1},
      {KEY_APOSTROPHE, kOem7},
      {KEY_GRAVE, kOem3},
      {KEY_LEFTSHIFT, kLShift},
      {KEY_BACKSLASH, kOem5},
      {KEY_Z, 'Z'},
      {KEY_X, 'X'},
      {KEY_C, 'C'},
      {KEY_V, 'V'},
      {KEY_B, 'B'},
      {KEY_N, 'N'},
      {KEY_M, 'M'},
      {KEY_COMMA, kOemComma},
      {KEY_DOT, kOemPeriod},
      {KEY_SLASH, kOem2},
      {KEY_RIGHTSHIFT, kRShift},
      {KEY_KPASTERISK, kMultiply},
      {KEY_LEFTALT, kLMenu},
      {KEY_SPACE, kSpace},
      {KEY_CAPSLOCK, kCapital},
      {KEY_F1, kF1},
      {KEY_F2, kF1 + 1},
      {KEY_F3, kF1 + 2},
      {KEY_F4, kF1 + 3},
      {KEY_F5, kF1 + 4},
      {KEY_F6, kF1 + 5},
      {KEY_F7, kF1 + 6},
      {KEY_F8, kF1 + 7},
      {KEY_F9, kF1 + 8},
      {KEY_F10, kF1 + 9},
      {KEY_NUMLOCK, kNumLock},
      {KEY_SCROLLLOCK, kScroll},
      {KEY_KP7, kNumpad0 + 7},
      {KEY_KP8, kNumpad0 + 8},
      {KEY_KP9, kNumpad0 + 9},
      {KEY_KPMINUS, kSubtract},
      {KEY_KP4, kNumpad0 + 4},
      {KEY_KP5, kNumpad0 + 5},
      {KEY_KP6, kNumpad0 + 6},
      {KEY_KPPLUS, kAdd},
      {KEY_KP1, kNumpad0 + 1},
      {KEY_KP2, kNumpad0 + 2},
      {KEY_KP3, kNumpad0 + 3},
      {KEY_KP0, kNumpad0},
      {KEY_KPDOT, kDecimal},
      {KEY_102ND, kOem102},
      {KEY_F11, kF1 + 10},
      {KEY_F12, kF1 + 11},
      {KEY_HENKAN, kConvert},
      {KEY_MUHENKAN, kNonConvert},
      {KEY_KPENTER, kReturn},
      {KEY_RIGHTCTRL, kRControl},
      {KEY_KPSLASH, kDivide},
      {KEY_SYSRQ, kSnapshot},
      {KEY_RIGHTALT, kRMenu},
      {KEY_HOME, kHome},
      {KEY_UP, kUp},
      {KEY_PAGEUP, kPrior},
      {KEY_LEFT, kLeft},
      {KEY_RIGHT, kRight},
      {KEY_END, kEnd},
      {KEY_DOWN, kDown},
      {KEY_PAGEDOWN, kNext},
      {KEY_INSERT, kInsert},
      {KEY_DELETE, kDelete},
      {KEY_MUTE, kVolumeMute},
      {KEY_VOLUMEDOWN, kVolumeDown},
      {KEY_VOLUMEUP, kVolumeUp},
      {KEY_PAUSE, kPause},
      {KEY_KPCOMMA, kSeparator},
      {KEY_HANGEUL, kKana},
      {KEY_HANJA, kHanja},
      {KEY_LEFTMETA, kLWin},
      {KEY_RIGHTMETA, kRWin},
      {KEY_COMPOSE, kApps},
      {KEY_HELP, kHelp},
      {KEY_CALC, kLaunchApp2},
      {KEY_SLEEP, kSleep},
      {KEY_COMPUTER, kLaunchApp1},
      {KEY_MAIL, kLaunchMail},
      {KEY_BOOKMARKS, kBrowserFavorites},
      {KEY_BACK, kBrowserBack},
      {KEY_FORWARD, kBrowserForward},
      {KEY_NEXTSONG, kMediaNext},
      {KEY_PLAYPAUSE, kMediaPlayPause},
      {KEY_PREVIOUSSONG, kMediaPrev},
      {KEY_STOPCD, kMediaStop},
      {KEY_HOMEPAGE, kBrowserHome},
      {KEY_REFRESH, kBrowserRefresh},
      {KEY_F13, kF13},
      {KEY_F14, kF13 + 1},
      {KEY_F15, kF13 + 2},
      {KEY_F16, kF13 + 3},
      {KEY_F17, kF13 + 4},
      {KEY_F18, kF13 + 5},
      {KEY_F19, kF13 + 6},
      {KEY_F20, kF13 + 7},
      {KEY_F21, kF13 + 8},
      {KEY_F22, kF13 + 9},
      {KEY_F23, kF13 + 10},
      {KEY_F24, kF13 + 11},
      {KEY_SEARCH, kBrowserSearch},
      {KEY_STOP, kBrowserStop},
      {KEY_MEDIA, kLaunchMediaSelect},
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

// Only the keypad digit slots 0x60 to 0x69 and the keypad decimal slot change meaning with the
// keysym; keypad operators and keypad Enter keep their table value.
bool is_numpad_position(std::uint16_t vk) {
  return (vk >= kNumpad0 && vk <= kNumpad0 + 9) || vk == kDecimal;
}

}  // namespace

// Keycodes of 256 or more fall outside the table and read as kNoVirtualKey.
std::uint16_t virtual_key_at(unsigned keycode) {
  return keycode < kTable.size() ? kTable[keycode] : kNoVirtualKey;
}

// The key's position picks the table entry first. Only when that entry is a keypad digit or
// decimal does the keysym, which follows the modifier state, choose the reported key.
std::uint16_t virtual_key_for_event(unsigned keycode, std::uint32_t keysym) {
  const std::uint16_t at_position = virtual_key_at(keycode);
  if (!is_numpad_position(at_position)) {
    return at_position;
  }
  // A digit keysym gives the matching numpad code by its distance from KP_0: keysym 0xffb7 gives
  // 0x60 + 7 = 0x67.
  if (keysym >= kKp0 && keysym <= kKp9) {
    return static_cast<std::uint16_t>(kNumpad0 + (keysym - kKp0));
  }
  // A non-digit keysym on a keypad position names the navigation key it acts as, so keypad 7
  // sending KP_Home reports kHome, the same code as the separate Home key.
  switch (keysym) {
    case kKpHome:
      return kHome;
    case kKpLeft:
      return kLeft;
    case kKpUp:
      return kUp;
    case kKpRight:
      return kRight;
    case kKpDown:
      return kDown;
    case kKpPrior:
      return kPrior;
    case kKpNext:
      return kNext;
    case kKpEnd:
      return kEnd;
    case kKpBegin:
      // KP_Begin has no navigation counterpart and reports kClear.
      return kClear;
    case kKpInsert:
      return kInsert;
    case kKpDelete:
      return kDelete;
    case kKpDecimal:
    // Both the decimal and the separator keysym report kDecimal, so either keysym on this position
    // reads as the keypad decimal key.
    case kKpSeparator:
      return kDecimal;
    // Any other keysym a layout puts on a keypad digit or decimal key keeps the table's keypad
    // code.
    default:
      return at_position;
  }
}

}  // namespace quillet::x11
