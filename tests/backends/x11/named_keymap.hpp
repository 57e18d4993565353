// xkbcommon keymaps compiled from layout names, as setxkbmap would make them on an evdev server
// with a 105-key PC keyboard, and a state with a group locked. Needs only xkeyboard-config's
// data, no display.
#pragma once

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

namespace quillet::testing {

class NamedKeymap {
 public:
  // layout as setxkbmap takes it ("us,ru"); variant likewise ("" or ",dvorak").
  explicit NamedKeymap(const std::string& layout, const std::string& variant = "")
      : context_(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), xkb_context_unref) {
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), nullptr};
    keymap_.reset(
        context_ ? xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                 : nullptr);
    state_.reset(keymap_ ? xkb_state_new(keymap_.get()) : nullptr);
  }

  bool valid() const { return state_ != nullptr; }
  xkb_keymap* keymap() const { return keymap_.get(); }
  xkb_state* state() const { return state_.get(); }

  void lock_group(unsigned group) { xkb_state_update_mask(state_.get(), 0, 0, 0, 0, 0, group); }

  // What the key types unshifted in the locked group.
  std::string text_of(unsigned keycode) const {
    char text[16] = {};
    xkb_state_key_get_utf8(state_.get(), keycode, text, sizeof text);
    return text;
  }

 private:
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context_;
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap_{nullptr, xkb_keymap_unref};
  std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state_{nullptr, xkb_state_unref};
};

}  // namespace quillet::testing
