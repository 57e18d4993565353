// The behaviour of the window "main": finding it, closing to the tray, and a second launch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/shell_app.hpp"

namespace quillet {

// A close request hides the window instead: it is vetoed, the window hidden, a line logged.
// Other events change nothing.
void on_window_event(Window& window, WindowEvent& event);

// Another launch of the program handed over: the window is shown and focused (not unminimised).
// Its arguments and working folder are not looked at.
void on_second_instance(const ShellApp& shell, const std::vector<std::string>& arguments,
                        const std::string& working_folder);

}  // namespace quillet
