// The "keyboard-listener" thread: observes every key and mouse event of the desktop through
// the input hook and feeds them to handle_input_event for the whole run of the program.
#pragma once

#include "base/result.hpp"
#include "keyboard/expansion_job.hpp"
#include "platform/app.hpp"

namespace quillet {

// Logs the start, then starts the thread with a copy of the handle and returns at once
// (never joined). The error is the system's, when the thread cannot be created.
Status start_keyboard_listener(const App& app);

// The thread's body: listens until the hook ends or cannot be installed, and logs which.
void run_keyboard_listener(const App& app);

// The same, starting each expansion through launch.
void run_keyboard_listener(const App& app, const ExpansionLauncher& launch);

}  // namespace quillet
