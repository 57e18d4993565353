// Main thread only.
// What the rest of the program changes on the tray icon once the shell has made it.
#pragma once

#include <string_view>

namespace quillet {

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;

  // The hover text; failures are ignored.
  virtual void set_tooltip(std::string_view text) = 0;
};

}  // namespace quillet
