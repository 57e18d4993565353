#include "backends/x11/windows_oem_keys.hpp"

#include <linux/input-event-codes.h>

#include <array>

#include "platform/virtual_keys.hpp"

namespace quillet::x11 {
namespace {

constexpr unsigned kEvdevOffset = 8;

constexpr OemKey at(unsigned evdev, std::uint16_t virtual_key) {
  return OemKey{evdev + kEvdevOffset, virtual_key};
}

// KBDGR: QWERTZ, with "ü" at the US "[" and "#" beside Enter.
constexpr std::array kGerman = {
    at(KEY_GRAVE, vk::kOem5),          // ^
    at(KEY_MINUS, vk::kOem4),          // ß
    at(KEY_EQUAL, vk::kOem6),          // ´
    at(KEY_LEFTBRACE, vk::kOem1),      // ü
    at(KEY_RIGHTBRACE, vk::kOemPlus),  // +
    at(KEY_SEMICOLON, vk::kOem3),      // ö
    at(KEY_APOSTROPHE, vk::kOem7),     // ä
    at(KEY_BACKSLASH, vk::kOem2),      // #
    at(KEY_COMMA, vk::kOemComma),      // ,
    at(KEY_DOT, vk::kOemPeriod),       // .
    at(KEY_SLASH, vk::kOemMinus),      // -
    at(KEY_102ND, vk::kOem102),        // <
};

// KBDFR: AZERTY, with ", ; : !" along the bottom row from the US "M" on.
constexpr std::array kFrench = {
    at(KEY_GRAVE, vk::kOem7),       // ²
    at(KEY_MINUS, vk::kOem4),       // )
    at(KEY_EQUAL, vk::kOemPlus),    // =
    at(KEY_LEFTBRACE, vk::kOem6),   // ^
    at(KEY_RIGHTBRACE, vk::kOem1),  // $
    at(KEY_APOSTROPHE, vk::kOem3),  // ù
    at(KEY_BACKSLASH, vk::kOem5),   // *
    at(KEY_M, vk::kOemComma),       // ,
    at(KEY_COMMA, vk::kOemPeriod),  // ;
    at(KEY_DOT, vk::kOem2),         // :
    at(KEY_SLASH, vk::kOem8),       // !
    at(KEY_102ND, vk::kOem102),     // <
};

struct NamedTable {
  std::string_view name;
  std::span<const OemKey> keys;
};

// Windows has one German layout, also Austria's, and one French; the variants here differ from
// the plain layouts in dead keys only.
constexpr std::array kTables = {
    NamedTable{"German", kGerman},           NamedTable{"German (no dead keys)", kGerman},
    NamedTable{"German (Austria)", kGerman}, NamedTable{"German (Austria, no dead keys)", kGerman},
    NamedTable{"French", kFrench},           NamedTable{"French (no dead keys)", kFrench},
};

}  // namespace

std::span<const OemKey> windows_oem_keys(std::string_view layout_name) {
  for (const NamedTable& table : kTables) {
    if (table.name == layout_name) {
      return table.keys;
    }
  }
  return {};
}

std::optional<std::uint16_t> oem_key_at(std::span<const OemKey> table, unsigned keycode) {
  for (const OemKey& key : table) {
    if (key.keycode == keycode) {
      return key.virtual_key;
    }
  }
  return std::nullopt;
}

}  // namespace quillet::x11
