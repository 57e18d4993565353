// The desktop's trays as GTK sees them: a status-notifier watcher on the session bus that has a
// host registered, or the owner of the XEmbed tray selection of the screen. Both are followed by
// their own signals (the watcher's name and host signals, the tray manager's MANAGER message and
// its window's end); the only timer is the one-off pause before no tray counts as no tray.
#pragma once

#include <memory>

#include "platform/tray_host.hpp"

namespace quillet {

class DesktopTrayHost final : public TrayHost {
 public:
  DesktopTrayHost();
  ~DesktopTrayHost() override;
  DesktopTrayHost(const DesktopTrayHost&) = delete;
  DesktopTrayHost& operator=(const DesktopTrayHost&) = delete;

  // Needs the display open (after gtk_init); main thread only.
  void watch(std::function<void(bool available)> changed) override;

  class Watch;

 private:
  std::unique_ptr<Watch> watch_;
};

}  // namespace quillet
