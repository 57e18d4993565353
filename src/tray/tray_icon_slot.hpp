// The process-wide tray icon handle. The shell puts its icon here once it exists; the listener
// switch shows its state in the icon's tooltip through it. Until then there is simply no icon.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/tray_icon.hpp"

namespace quillet {

class TrayIconSlot {
 public:
  void set(std::shared_ptr<TrayIcon> icon);

  // Runs `use` with the icon while the slot's lock is held; does nothing when there is no icon.
  template <class Use>
  void with_icon(Use&& use) const {
    std::lock_guard guard(mutex_);
    if (icon_) {
      use(*icon_);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<TrayIcon> icon_;
};

inline TrayIconSlot TRAY_ICON;

inline constexpr std::string_view kTooltipEnabled = "Quillet (已启动)";
inline constexpr std::string_view kTooltipPaused = "Quillet (已暂停)";

std::string_view tray_tooltip_text(bool enabled);

// Fills TRAY_ICON; nullptr empties it again.
void set_tray_icon(std::shared_ptr<TrayIcon> icon);

// Shows the given expansion state in the tooltip, when there is an icon.
void update_tray_tooltip(bool enabled);

}  // namespace quillet
