#include "backends/x11/paste_key.hpp"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>

#include "backends/x11/unshifted_keysym.hpp"

namespace quillet::x11 {
namespace {

bool has_symbols(xkb_keymap* keymap, xkb_keycode_t key) {
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
  for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* symbols = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &symbols) > 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::optional<unsigned> key_typing(xkb_keymap* keymap, xkb_state* state, std::uint32_t keysym,
                                   unsigned preferred) {
  if (unshifted_keysym(keymap, state, preferred) == keysym) {
    return preferred;
  }
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
    if (unshifted_keysym(keymap, state, key) == keysym) {
      return key;
    }
  }
  return std::nullopt;
}

std::optional<unsigned> spare_keycode(xkb_keymap* keymap) {
  const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
  // Keycodes beyond the core protocol's byte cannot be bound or sent.
  for (xkb_keycode_t key = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
       key >= first && key > 0; --key) {
    if (!has_symbols(keymap, key)) {
      return key;
    }
  }
  return std::nullopt;
}

}  // namespace quillet::x11
