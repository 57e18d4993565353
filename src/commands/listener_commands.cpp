/*
 * Sets the shared flag and tooltip, then answers by reading the atomic LISTENER_ENABLED again
 * rather than echoing the request.
 */
#include "commands/listener_commands.hpp"

#include "commands/listener_tooltip.hpp"
#include "keyboard/listener_state.hpp"

namespace quillet {

bool toggle_listener(bool enabled) {
  set_listener_enabled(enabled);
  show_listener_state(enabled);
  return LISTENER_ENABLED.load();
}

bool get_listener_status() {
  return LISTENER_ENABLED.load();
}

}  // namespace quillet
