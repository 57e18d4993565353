// Main thread only.
// The running application as the shell sees it: the core's handle plus the window, the tray
// maker and the exit request. Built once by run_application, copied into every handler.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "platform/app.hpp"
#include "platform/tray.hpp"
#include "platform/window.hpp"

namespace quillet {

// Whether the desktop has a tray for the icon. Without one the window is the program's only way
// in and out, so closing it ends the program.
struct TrayPresence {
  bool available = true;
};

struct ShellApp {
  App app;
  // The window labelled "main"; empty when the shell has none.
  std::shared_ptr<Window> main_window;
  std::shared_ptr<TrayFactory> tray_factory;
  // The default window icon, 32×32 RGBA; also the tray icon.
  std::span<const unsigned char> window_icon;
  // Ends the event loop; the process then exits with the code.
  std::function<void(int exit_code)> exit;
  // Shared by every copy; main thread only.
  std::shared_ptr<TrayPresence> tray_presence = std::make_shared<TrayPresence>();
};

// The window labelled "main", or none: the one key by which the program finds its window.
inline std::shared_ptr<Window> get_main_window(const ShellApp& shell) {
  return shell.main_window;
}

}  // namespace quillet
