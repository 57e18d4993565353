#include "commands/listener_commands.hpp"

#include "keyboard/listener_state.hpp"
#include "tray/tray_icon_slot.hpp"

namespace quillet {

bool toggle_listener(bool enabled) {
  set_listener_enabled(enabled);
  update_tray_tooltip(enabled);
  return LISTENER_ENABLED.load();
}

bool get_listener_status() {
  return LISTENER_ENABLED.load();
}

}  // namespace quillet
