// The commands that switch expansion on and off and tell whether it is on. They touch only the
// expansion switch and the tray tooltip, never snippets.json.
#pragma once

namespace quillet {

// Sets the switch, shows the given value in the tray tooltip (through listener_tooltip.hpp),
// answers the switch as it now is.
bool toggle_listener(bool enabled);

bool get_listener_status();

}  // namespace quillet
