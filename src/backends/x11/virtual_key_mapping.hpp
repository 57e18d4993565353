// Windows virtual-key codes of X key positions. On evdev servers an X keycode is the kernel's key
// code plus 8, so the table follows key positions, not the active layout: the key right of "."
// is the "/" position (VK_OEM_2). Which character keys a layout renames: layout_virtual_keys.hpp.
#pragma once

#include <cstdint>

#include "platform/virtual_keys.hpp"

namespace quillet::x11 {

// The virtual key at the position of the X keycode (vk::kNone for none); keypad digits give
// VK_NUMPAD0..9.
std::uint16_t virtual_key_at(unsigned keycode);

// A key event's virtual key: the key as named, except that keypad digit and decimal keys follow
// what they currently produce (keysym), as on Windows, where Num Lock off turns keypad 1 into
// End and keypad 3 into Page Down.
std::uint16_t follow_keypad(std::uint16_t key, std::uint32_t keysym);

}  // namespace quillet::x11
