#include "backends/x11/layout_virtual_keys.hpp"

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <span>

#include "backends/x11/unshifted_keysym.hpp"
#include "backends/x11/virtual_key_mapping.hpp"
#include "backends/x11/windows_oem_keys.hpp"

namespace quillet::x11 {
namespace {

bool is_digit_key(std::uint16_t key) {
  return key >= vk::kKey0 && key <= vk::kKey9;
}

// The keys whose name a layout may change: the digit row, the letters and the punctuation.
bool is_character_key(std::uint16_t key) {
  return is_digit_key(key) || (key >= vk::kKeyA && key <= vk::kKeyZ) ||
         (key >= vk::kOem1 && key <= vk::kOem3) || (key >= vk::kOem4 && key <= vk::kOem7) ||
         key == vk::kOem102;
}

// The key that a US keyboard types the mark on unshifted, and "+" (VK_OEM_PLUS is the "+" key
// under every layout).
struct PunctuationKey {
  char32_t mark;
  std::uint16_t key;
};
constexpr PunctuationKey kPunctuationKeys[] = {
    {U';', vk::kOem1},     {U'=', vk::kOemPlus},   {U'+', vk::kOemPlus}, {U',', vk::kOemComma},
    {U'-', vk::kOemMinus}, {U'.', vk::kOemPeriod}, {U'/', vk::kOem2},    {U'`', vk::kOem3},
    {U'[', vk::kOem4},     {U'\\', vk::kOem5},     {U']', vk::kOem6},    {U'\'', vk::kOem7},
};

std::optional<std::uint16_t> punctuation_key(char32_t c) {
  for (const PunctuationKey& entry : kPunctuationKeys) {
    if (entry.mark == c) {
      return entry.key;
    }
  }
  return std::nullopt;
}

bool is_latin_letter(char32_t c) {
  return c >= U'a' && c <= U'z';
}

// The key of a character key that types c unshifted, where that decides it: a letter or digit
// names its key; a punctuation key is named by Windows' table of the layout where that is known,
// else by the mark it types.
std::optional<std::uint16_t> decided_key(char32_t c, unsigned keycode,
                                         std::span<const OemKey> windows_table) {
  if (is_latin_letter(c)) {
    return static_cast<std::uint16_t>(vk::kKeyA + (c - U'a'));
  }
  if (c >= U'0' && c <= U'9') {
    return static_cast<std::uint16_t>(vk::kKey0 + (c - U'0'));
  }
  if (!windows_table.empty()) {
    return oem_key_at(windows_table, keycode);
  }
  // The digit row keeps its digits when it types punctuation unshifted (AZERTY's), as on
  // Windows.
  return is_digit_key(virtual_key_at(keycode)) ? std::nullopt : punctuation_key(c);
}

// Windows' table of punctuation keys for the layout that the state's group selects for the key.
std::span<const OemKey> windows_table_of(xkb_keymap* keymap, xkb_state* state, unsigned keycode) {
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state, keycode);
  const char* name =
      layout == XKB_LAYOUT_INVALID ? nullptr : xkb_keymap_layout_get_name(keymap, layout);
  return name == nullptr ? std::span<const OemKey>{} : windows_oem_keys(name);
}

}  // namespace

LayoutVirtualKeys::LayoutVirtualKeys() {
  for (auto& group : keys_) {
    for (unsigned keycode = 0; keycode < kKeycodes; ++keycode) {
      group[keycode] = virtual_key_at(keycode);
    }
  }
}

LayoutVirtualKeys::LayoutVirtualKeys(xkb_keymap* keymap) : LayoutVirtualKeys() {
  if (keymap == nullptr) {
    return;
  }
  std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap),
                                                               xkb_state_unref);
  if (!state) {
    return;
  }
  for (unsigned group = 0; group < kGroups; ++group) {
    // Locked as the event's group: the keymap wraps a group it lacks, key by key.
    xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
    std::array<std::optional<std::uint16_t>, kKeycodes> decided{};
    std::array<bool, 256> taken{};
    bool latin = false;
    for (unsigned keycode = 0; keycode < kKeycodes; ++keycode) {
      const std::uint16_t at_position = virtual_key_at(keycode);
      if (!is_character_key(at_position)) {
        continue;
      }
      const char32_t c = xkb_keysym_to_utf32(unshifted_keysym(keymap, state.get(), keycode));
      latin = latin || is_latin_letter(c);
      decided[keycode] = decided_key(c, keycode, windows_table_of(keymap, state.get(), keycode));
      if (decided[keycode]) {
        taken[*decided[keycode]] = true;
      }
    }
    if (!latin) {
      continue;  // every key stays at its position
    }
    for (unsigned keycode = 0; keycode < kKeycodes; ++keycode) {
      const std::uint16_t at_position = virtual_key_at(keycode);
      if (!is_character_key(at_position)) {
        continue;
      }
      if (decided[keycode]) {
        keys_[group][keycode] = *decided[keycode];
      } else if (at_position == vk::kOem2 || taken[at_position]) {
        keys_[group][keycode] = vk::kOem8;
      }
    }
  }
}

std::uint16_t LayoutVirtualKeys::at(unsigned keycode, unsigned group) const {
  return keycode < kKeycodes ? keys_[group % kGroups][keycode] : vk::kNone;
}

}  // namespace quillet::x11
