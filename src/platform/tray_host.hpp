// Main thread only.
// Whether the desktop has a tray to show the program's icon in: a status-notifier host or an
// XEmbed tray. A desktop without either (a stock GNOME session) shows no icon at all.
#pragma once

#include <functional>

namespace quillet {

class TrayHost {
 public:
  virtual ~TrayHost() = default;

  // Starts watching. `changed` runs on the main thread with false once no tray has been there
  // for a few seconds (from the start, or since the last one went), and with true when one is
  // there again. Until the first call a tray is taken to be there.
  virtual void watch(std::function<void(bool available)> changed) = 0;
};

}  // namespace quillet
