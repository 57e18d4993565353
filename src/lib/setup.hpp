// The setup step: turns the freshly started shell into the running tray program. Runs once, on
// the main thread, after the window "main" exists.
#pragma once

#include "base/result.hpp"
#include "platform/shell_app.hpp"

namespace quillet {

// Hides "main", makes sure snippets.json exists, creates the tray, starts the keyboard listener,
// makes closing hide the window and removes its minimise box. The first failing step's error ends
// it.
Status setup_application(const ShellApp& shell);

// Creates snippets.json holding "[]" unless something already stands at its path.
Status init_data_file(const App& app);

// Takes the minimise box off the window's frame; logs when done, ignores every failure.
void remove_minimize_button(Window& window);

}  // namespace quillet
