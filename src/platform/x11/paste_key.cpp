/*
 * Finds keys for sending a keysym through an xkb keymap. key_typing tries the caller's preferred
 * keycode first, then scans every keycode for one whose first level, under the state's current
 * layout for that key, is exactly that keysym. spare_keycode searches down from keycode 255 for a
 * key with no symbols on any layout or level.
 */
#include "platform/x11/paste_key.hpp"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace quillet::x11 {
namespace {

bool types_at_first_level(xkb_keymap* keymap, xkb_state* state, xkb_keycode_t key,
                          std::uint32_t keysym) {
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state, key);
  if (layout == XKB_LAYOUT_INVALID) {
    return false;
  }
  const xkb_keysym_t* symbols = nullptr;
  // Level 0 is the unmodified level, so a match needs no modifier held; a level carrying several
  // symbols does not count as a match.
  const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &symbols);
  return count == 1 && symbols[0] == keysym;
}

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
  if (types_at_first_level(keymap, state, preferred, keysym)) {
    return preferred;
  }
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
    if (types_at_first_level(keymap, state, key, keysym)) {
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
