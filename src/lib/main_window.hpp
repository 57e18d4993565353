// The behaviour of the window "main": finding it, closing to the tray, and a second launch.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell_app.hpp"

namespace quillet {

// A close request hides the window instead: it is vetoed, the window hidden, a line logged.
// While the desktop has no tray it ends the program (exit code 0) instead, as nothing could
// bring the window back. Other events change nothing.
void on_window_event(Window& window, WindowEvent& event, const TrayPresence& tray,
                     const std::function<void(int exit_code)>& exit);

// The desktop's tray went or came (see TrayHost). Without one the user is told in the log and
// the window is shown; with one closing the window hides it again.
void on_tray_host_changed(const ShellApp& shell, bool available);

// Another launch of the program handed over: the window is shown and focused (not unminimised).
// Its arguments and working folder are not looked at.
void on_second_instance(const ShellApp& shell, const std::vector<std::string>& arguments,
                        const std::string& working_folder);

}  // namespace quillet
