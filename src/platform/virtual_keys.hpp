// The Windows virtual-key codes by which the input hook names keys (by position, US layout).
#pragma once

#include <cstdint>

namespace quillet::vk {

inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kCapital = 0x14;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kSpace = 0x20;
inline constexpr std::uint16_t kPrior = 0x21;  // Page Up
inline constexpr std::uint16_t kNext = 0x22;   // Page Down
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kKey0 = 0x30;
inline constexpr std::uint16_t kKey1 = 0x31;
inline constexpr std::uint16_t kKey9 = 0x39;
inline constexpr std::uint16_t kKeyA = 0x41;
inline constexpr std::uint16_t kKeyZ = 0x5A;
inline constexpr std::uint16_t kLWin = 0x5B;
inline constexpr std::uint16_t kRWin = 0x5C;
inline constexpr std::uint16_t kDivide = 0x6F;  // keypad "/"
inline constexpr std::uint16_t kF1 = 0x70;
inline constexpr std::uint16_t kLShift = 0xA0;
inline constexpr std::uint16_t kRShift = 0xA1;
inline constexpr std::uint16_t kLControl = 0xA2;
inline constexpr std::uint16_t kRControl = 0xA3;
inline constexpr std::uint16_t kLMenu = 0xA4;  // left Alt
inline constexpr std::uint16_t kRMenu = 0xA5;  // right Alt, AltGr
inline constexpr std::uint16_t kOem1 = 0xBA;   // ";"
inline constexpr std::uint16_t kOemPlus = 0xBB;
inline constexpr std::uint16_t kOemComma = 0xBC;
inline constexpr std::uint16_t kOemMinus = 0xBD;
inline constexpr std::uint16_t kOemPeriod = 0xBE;
inline constexpr std::uint16_t kOem2 = 0xBF;  // "/"
inline constexpr std::uint16_t kOem3 = 0xC0;  // left of "1"
inline constexpr std::uint16_t kOem4 = 0xDB;  // "["
inline constexpr std::uint16_t kOem5 = 0xDC;  // "\"
inline constexpr std::uint16_t kOem6 = 0xDD;  // "]"
inline constexpr std::uint16_t kOem7 = 0xDE;  // "'"
inline constexpr std::uint16_t kOem102 = 0xE2;

}  // namespace quillet::vk
