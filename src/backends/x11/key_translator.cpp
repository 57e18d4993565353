#include "backends/x11/key_translator.hpp"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "backends/x11/virtual_key_mapping.hpp"

namespace quillet::x11 {
namespace {

constexpr unsigned kModifierBits = 0xff;
constexpr unsigned kGroupShift = 13;
constexpr unsigned kGroupBits = 0x3;

}  // namespace

void KeyTranslator::ContextFree::operator()(xkb_context* context) const {
  xkb_context_unref(context);
}
void KeyTranslator::KeymapFree::operator()(xkb_keymap* keymap) const {
  xkb_keymap_unref(keymap);
}
void KeyTranslator::StateFree::operator()(xkb_state* state) const {
  xkb_state_unref(state);
}

KeyTranslator::KeyTranslator() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

KeyTranslator::~KeyTranslator() = default;

bool KeyTranslator::load(xcb_connection_t* connection) {
  if (!context_ || connection == nullptr) {
    return false;
  }
  if (!extension_ready_) {
    extension_ready_ = xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                   XKB_X11_MIN_MINOR_XKB_VERSION,
                                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr,
                                                   nullptr, nullptr, nullptr) == 1;
    if (!extension_ready_) {
      return false;
    }
  }
  const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) {
    return false;
  }
  std::unique_ptr<xkb_keymap, KeymapFree> keymap(xkb_x11_keymap_new_from_device(
      context_.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) {
    return false;
  }
  std::unique_ptr<xkb_state, StateFree> state(xkb_state_new(keymap.get()));
  if (!state) {
    return false;
  }
  virtual_keys_ = LayoutVirtualKeys(keymap.get());
  keymap_ = std::move(keymap);
  state_ = std::move(state);
  return true;
}

KeyMeaning KeyTranslator::translate(unsigned keycode, unsigned state) const {
  KeyMeaning meaning;
  const unsigned group = (state >> kGroupShift) & kGroupBits;
  if (!state_) {
    meaning.virtual_key = virtual_keys_.at(keycode, group);
    return meaning;
  }
  // The recorded state is the one from before the event, exactly what the key is read under.
  // Modifiers go in as depressed: the effective mask is what matters for the text.
  xkb_state_update_mask(state_.get(), state & kModifierBits, 0, 0, 0, 0, group);
  meaning.keysym = xkb_state_key_get_one_sym(state_.get(), keycode);
  meaning.virtual_key = follow_keypad(virtual_keys_.at(keycode, group), meaning.keysym);
  const int size = xkb_state_key_get_utf8(state_.get(), keycode, nullptr, 0);
  if (size > 0) {
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    xkb_state_key_get_utf8(state_.get(), keycode, text.data(), text.size());
    text.resize(static_cast<std::size_t>(size));
    meaning.text = std::move(text);
  }
  return meaning;
}

}  // namespace quillet::x11
