// Main thread only.
// The program's window as the shell's behaviour uses it. Every operation may fail; callers drop
// the errors.
#pragma once

#include <cstdint>
#include <functional>

#include "base/result.hpp"

namespace quillet {

enum class WindowEventKind : std::uint8_t { CloseRequested, Other };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Other;
  // Set by a handler of CloseRequested to keep the window.
  bool close_vetoed = false;

  void veto_close() { close_vetoed = true; }
};

class Window {
 public:
  using EventHandler = std::function<void(WindowEvent&)>;

  virtual ~Window() = default;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focus() = 0;
  virtual Status unminimize() = 0;

  // Replaces the window's one event handler; called on the main thread.
  virtual void set_event_handler(EventHandler handler) = 0;

  // Asks the window manager for a frame without the minimise box; fails when the window has no
  // native window yet.
  virtual Status remove_minimize_box() = 0;
};

}  // namespace quillet
