// Where toggle_listener shows the switch's new state: the tray's tooltip, which belongs to the
// shell. The command layer owns this seam so that it needs no shell header; the shell plugs its
// tooltip update in once the tray exists, and until then a toggle sets the switch alone.
#pragma once

#include <functional>

namespace quillet {

using ListenerTooltip = std::function<void(bool enabled)>;

// Replaces what the switch's state is shown through; nullptr shows it nowhere. Thread-safe.
void set_listener_tooltip(ListenerTooltip tooltip);

// Shows the state through what was set, if anything.
void show_listener_state(bool enabled);

}  // namespace quillet
