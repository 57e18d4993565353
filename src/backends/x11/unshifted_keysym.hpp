// What a key types on its first (unshifted) level in the layout that a state's group selects
// for it: the layouts' own word on what the key is.
#pragma once

#include <cstdint>

struct xkb_keymap;
struct xkb_state;

namespace quillet::x11 {

// The one keysym there; 0 (NoSymbol) for none, or for more than one.
std::uint32_t unshifted_keysym(xkb_keymap* keymap, xkb_state* state, unsigned keycode);

}  // namespace quillet::x11
