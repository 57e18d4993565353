// The tray on Windows: an icon in the notification area (Shell_NotifyIconW) with a hidden window
// of its own for the icon's messages, on the thread that makes it. Releasing the left or the right
// button over the icon opens the text menu at the pointer; a check item flips its mark before the
// handler hears the click. When the taskbar starts again (Explorer restarted, or not yet up when
// the icon was made), the icon is added to it again.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/tray.hpp"

namespace quillet {

class NotifyIcon;

class NotifyIconTrayFactory final : public TrayFactory {
 public:
  // Call on the thread that runs the message loop; the icon's handlers run there.
  Result<std::shared_ptr<TrayIcon>> create(TrayIconSpec spec) override;

  // Takes the icons off the notification area, which would otherwise show them until the pointer
  // passes over them after the process has ended.
  void remove_icons();

 private:
  std::mutex lock_;
  std::vector<std::weak_ptr<NotifyIcon>> icons_;
};

}  // namespace quillet
