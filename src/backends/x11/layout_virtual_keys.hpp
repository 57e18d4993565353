// The virtual keys of a keymap's character keys as Windows assigns them under each group, where
// a key's name follows what it types rather than where it sits. In a group with Latin letters
// (us, de, fr, ...) a key that types a-z or 0-9 unshifted is that letter's or digit's key; so
// QWERTZ's Z key is VK_Z and AZERTY's A key VK_A. The other character keys of a layout whose
// Windows table is known (German, French: windows_oem_keys.hpp) get the keys of that table. In
// other Latin layouts a key outside the digit row that types one of the US punctuation marks
// unshifted (; = , - . / ` [ \ ] ', and +) is that mark's key. A key that none of this decides
// keeps its US position's key, unless a key of the group already has that one, or it is the "/"
// position: such keys are VK_OEM_8, a key with no character of its own. In a group without
// Latin letters (ru, el, ...) every key keeps its US position's key, as Windows keeps them
// there. All other keys (keypad, function keys, Ctrl, ...) are named by their position.
#pragma once

#include <array>
#include <cstdint>

struct xkb_keymap;

namespace quillet::x11 {

class LayoutVirtualKeys {
 public:
  // Every key by its position.
  LayoutVirtualKeys();
  explicit LayoutVirtualKeys(xkb_keymap* keymap);

  // The virtual key of the keycode while `group` (0 to 3, as X events carry it) is active.
  std::uint16_t at(unsigned keycode, unsigned group) const;

 private:
  static constexpr std::size_t kGroups = 4;
  static constexpr std::size_t kKeycodes = 256;
  std::array<std::array<std::uint16_t, kKeycodes>, kGroups> keys_{};
};

}  // namespace quillet::x11
