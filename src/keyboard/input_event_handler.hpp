// The listener's reaction to one keyboard or mouse event: keeps the typed word and, when a
// trigger key ends a non-empty word, marks an expansion as running and starts it.
// Runs on the hook thread for every event of the desktop: it never sleeps, reads files or
// touches the clipboard.
#pragma once

#include "keyboard/expansion_job.hpp"
#include "platform/app.hpp"
#include "platform/input_hook.hpp"

namespace quillet {

// Starts each expansion on a new detached thread.
void handle_input_event(const App& app, const InputEvent& event);

// The same, starting each expansion through launch.
void handle_input_event(const App& app, const InputEvent& event, const ExpansionLauncher& launch);

}  // namespace quillet
