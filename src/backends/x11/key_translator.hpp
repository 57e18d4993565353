// What a key produces under the server's current keymap and a recorded modifier and group
// state: its virtual key as that group's layout names it, its keysym and its text. Computed on a
// private xkbcommon state, so the server's and the applications' own state (a pending dead key, for
// instance) is never touched.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backends/x11/layout_virtual_keys.hpp"

struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace quillet::x11 {

struct KeyMeaning {
  // The Windows virtual key, as the active group's layout names the key.
  std::uint16_t virtual_key = 0;
  std::uint32_t keysym = 0;
  // None for keys without a character and for dead keys.
  std::optional<std::string> text;
};

class KeyTranslator {
 public:
  KeyTranslator();
  ~KeyTranslator();
  KeyTranslator(const KeyTranslator&) = delete;
  KeyTranslator& operator=(const KeyTranslator&) = delete;

  // Reads the core keyboard's keymap from the server; false when XKB or the keymap is
  // unavailable (the previous keymap then stays in use).
  bool load(xcb_connection_t* connection);

  // `state` is the core event state: modifiers in bits 0-7, the XKB group in bits 13-14.
  KeyMeaning translate(unsigned keycode, unsigned state) const;

 private:
  struct ContextFree {
    void operator()(xkb_context* context) const;
  };
  struct KeymapFree {
    void operator()(xkb_keymap* keymap) const;
  };
  struct StateFree {
    void operator()(xkb_state* state) const;
  };

  std::unique_ptr<xkb_context, ContextFree> context_;
  std::unique_ptr<xkb_keymap, KeymapFree> keymap_;
  std::unique_ptr<xkb_state, StateFree> state_;
  LayoutVirtualKeys virtual_keys_;
  bool extension_ready_ = false;
};

}  // namespace quillet::x11
