/*
 * Stores the icon under the slot's mutex and sends tooltip updates through with_icon, so an update
 * is dropped while no icon is set.
 */
#include "tray/tray_icon_slot.hpp"

#include <utility>

namespace quillet {

void TrayIconSlot::set(std::shared_ptr<TrayIcon> icon) {
  std::lock_guard guard(mutex_);
  icon_ = std::move(icon);
}

std::string_view tray_tooltip_text(bool enabled) {
  return enabled ? kTooltipEnabled : kTooltipPaused;
}

void set_tray_icon(std::shared_ptr<TrayIcon> icon) {
  TRAY_ICON.set(std::move(icon));
}

void update_tray_tooltip(bool enabled) {
  TRAY_ICON.with_icon([enabled](TrayIcon& icon) { icon.set_tooltip(tray_tooltip_text(enabled)); });
}

}  // namespace quillet
