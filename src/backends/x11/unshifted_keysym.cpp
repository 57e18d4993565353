#include "backends/x11/unshifted_keysym.hpp"

#include <xkbcommon/xkbcommon.h>

namespace quillet::x11 {

std::uint32_t unshifted_keysym(xkb_keymap* keymap, xkb_state* state, unsigned keycode) {
  // The group wraps key by key: a key of one group keeps it under every group.
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state, keycode);
  if (layout == XKB_LAYOUT_INVALID) {
    return XKB_KEY_NoSymbol;
  }
  const xkb_keysym_t* symbols = nullptr;
  if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &symbols) != 1) {
    return XKB_KEY_NoSymbol;
  }
  return symbols[0];
}

}  // namespace quillet::x11
