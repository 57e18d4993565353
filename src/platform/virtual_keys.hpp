// Any thread: constants.
// The key vocabulary of InputEvent::key: Windows virtual-key codes, with the values Windows
// gives them. Every backend names keys in it and the engine reads it; a backend of another
// system maps its own key codes onto these. Letters and digits are their ASCII capitals and
// digits ('A' is kKeyA).
#pragma once

#include <cstdint>

namespace quillet::vk {

inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kClear = 0x0C;  // keypad 5 with Num Lock off
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kPause = 0x13;
inline constexpr std::uint16_t kCapital = 0x14;  // Caps Lock
inline constexpr std::uint16_t kKana = 0x15;     // also Hangul
inline constexpr std::uint16_t kHanja = 0x19;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kConvert = 0x1C;
inline constexpr std::uint16_t kNonConvert = 0x1D;
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kPrior = 0x21;  // Page Up
inline constexpr std::uint16_t kNext = 0x22;   // Page Down
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kSnapshot = 0x2C;  // Print Screen
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kHelp = 0x2F;
inline constexpr std::uint16_t kKey0 = 0x30;  // '0' to '9' follow in order
inline constexpr std::uint16_t kKey1 = 0x31;
inline constexpr std::uint16_t kKey9 = 0x39;
inline constexpr std::uint16_t kKeyA = 0x41;  // 'A' to 'Z' follow in order
inline constexpr std::uint16_t kKeyZ = 0x5A;
inline constexpr std::uint16_t kLWin = 0x5B;
inline constexpr std::uint16_t kRWin = 0x5C;
inline constexpr std::uint16_t kApps = 0x5D;  // the menu key
inline constexpr std::uint16_t kSleep = 0x5F;
inline constexpr std::uint16_t kNumpad0 = 0x60;  // keypad 0 to 9 follow in order
inline constexpr std::uint16_t kMultiply = 0x6A;
inline constexpr std::uint16_t kAdd = 0x6B;
inline constexpr std::uint16_t kSeparator = 0x6C;
inline constexpr std::uint16_t kSubtract = 0x6D;
inline constexpr std::uint16_t kDecimal = 0x6E;
inline constexpr std::uint16_t kDivide = 0x6F;  // keypad "/"
inline constexpr std::uint16_t kF1 = 0x70;      // F1 to F12 follow in order
inline constexpr std::uint16_t kF13 = 0x7C;     // F13 to F24 follow in order
inline constexpr std::uint16_t kNumLock = 0x90;
inline constexpr std::uint16_t kScroll = 0x91;
inline constexpr std::uint16_t kLShift = 0xA0;
inline constexpr std::uint16_t kRShift = 0xA1;
inline constexpr std::uint16_t kLControl = 0xA2;
inline constexpr std::uint16_t kRControl = 0xA3;
inline constexpr std::uint16_t kLMenu = 0xA4;  // left Alt
inline constexpr std::uint16_t kRMenu = 0xA5;  // right Alt, AltGr
inline constexpr std::uint16_t kBrowserBack = 0xA6;
inline constexpr std::uint16_t kBrowserForward = 0xA7;
inline constexpr std::uint16_t kBrowserRefresh = 0xA8;
inline constexpr std::uint16_t kBrowserStop = 0xA9;
inline constexpr std::uint16_t kBrowserSearch = 0xAA;
inline constexpr std::uint16_t kBrowserFavorites = 0xAB;
inline constexpr std::uint16_t kBrowserHome = 0xAC;
inline constexpr std::uint16_t kVolumeMute = 0xAD;
inline constexpr std::uint16_t kVolumeDown = 0xAE;
inline constexpr std::uint16_t kVolumeUp = 0xAF;
inline constexpr std::uint16_t kMediaNext = 0xB0;
inline constexpr std::uint16_t kMediaPrev = 0xB1;
inline constexpr std::uint16_t kMediaStop = 0xB2;
inline constexpr std::uint16_t kMediaPlayPause = 0xB3;
inline constexpr std::uint16_t kLaunchMail = 0xB4;
inline constexpr std::uint16_t kLaunchMediaSelect = 0xB5;
inline constexpr std::uint16_t kLaunchApp1 = 0xB6;
inline constexpr std::uint16_t kLaunchApp2 = 0xB7;
inline constexpr std::uint16_t kOem1 = 0xBA;  // ";" on a US layout
inline constexpr std::uint16_t kOemPlus = 0xBB;
inline constexpr std::uint16_t kOemComma = 0xBC;
inline constexpr std::uint16_t kOemMinus = 0xBD;
inline constexpr std::uint16_t kOemPeriod = 0xBE;
inline constexpr std::uint16_t kOem2 = 0xBF;    // "/"
inline constexpr std::uint16_t kOem3 = 0xC0;    // left of "1"
inline constexpr std::uint16_t kOem4 = 0xDB;    // "["
inline constexpr std::uint16_t kOem5 = 0xDC;    // "\"
inline constexpr std::uint16_t kOem6 = 0xDD;    // "]"
inline constexpr std::uint16_t kOem7 = 0xDE;    // "'"
inline constexpr std::uint16_t kOem8 = 0xDF;    // a layout's key with no US counterpart
inline constexpr std::uint16_t kOem102 = 0xE2;  // the extra key beside the left Shift
// What a key without a virtual key reports, as on Windows.
inline constexpr std::uint16_t kNone = 0xFF;

}  // namespace quillet::vk
