// Which key types a given symbol under a keymap and its active group, and which keycode is free
// to be bound to one for a moment. The paste needs a key that types "v" in the active group:
// applications match Ctrl+V by its symbol, and a layout without Latin letters has none.
#pragma once

#include <cstdint>
#include <optional>

struct xkb_keymap;
struct xkb_state;

namespace quillet::x11 {

// The X keycode at the V position of a PC keyboard (evdev).
inline constexpr unsigned kVPositionKeycode = 55;
inline constexpr std::uint32_t kKeysymV = 0x0076;

// The key whose first (unshifted) level types the keysym in the layout that the state's group
// selects for it: the preferred key when it does, else the lowest such keycode; none when no
// key does.
std::optional<unsigned> key_typing(xkb_keymap* keymap, xkb_state* state, std::uint32_t keysym,
                                   unsigned preferred);

// A keycode of the keymap without any symbol in any layout, the highest one; none when every
// keycode has symbols.
std::optional<unsigned> spare_keycode(xkb_keymap* keymap);

}  // namespace quillet::x11
