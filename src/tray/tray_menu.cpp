/*
 * Builds the tray's menu spec and routes its clicks. create_tray gives the click callback its own
 * copy of shell and reads the autostart state once for the check mark. It then stores the created
 * icon in TRAY_ICON, and each later click is dispatched by item id.
 */
#include "tray/tray_menu.hpp"

#include <memory>
#include <string>

#include "app/app_config.hpp"
#include "log/logging.hpp"
#include "platform/autostart.hpp"
#include "tray/tray_icon_slot.hpp"

namespace quillet {
namespace {

bool autostart_is_on(const ShellApp& shell) {
  if (!shell.app.autostart) {
    return false;
  }
  const Result<bool> answer = shell.app.autostart->is_enabled();
  // A failed query counts as off, the same as a missing autostart service.
  return answer && *answer;
}

void show_main_window(const ShellApp& shell) {
  const std::shared_ptr<Window> window = get_main_window(shell);
  if (!window) {
    return;
  }
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

void toggle_autostart(const ShellApp& shell) {
  if (!shell.app.autostart) {
    return;
  }
  Autostart& autostart = *shell.app.autostart;
  // The real state decides, not the item's mark: after a failed switch the two disagree.
  if (autostart_is_on(shell)) {
    (void)autostart.disable();
    log::info(log::kTargetTray, "🔌 开机自启已关闭");
  } else {
    (void)autostart.enable();
    log::info(log::kTargetTray, "🔌 开机自启已开启");
  }
}

}  // namespace

TrayMenuItem new_tray_menu_item(std::string_view id, std::string_view label) {
  return TrayMenuItem{std::string(id), std::string(label), TrayMenuItemKind::Plain, true, false};
}

Status create_tray(const ShellApp& shell) {
  TrayIconSpec spec;
  spec.rgba = shell.window_icon;
  spec.size = kWindowIconSize;
  spec.menu.push_back(new_tray_menu_item(kMenuShow, "主界面"));
  spec.menu.push_back(TrayMenuItem{std::string(kMenuAutostart), "开机自启", TrayMenuItemKind::Check,
                                   true, autostart_is_on(shell)});
  spec.menu.push_back(new_tray_menu_item(kMenuQuit, "退出"));
  // The tooltip starts in the enabled state.
  spec.tooltip = tray_tooltip_text(true);
  spec.on_menu_event = [shell](std::string_view id) { on_tray_menu_event(shell, id); };

  // Without a factory the call fails and TRAY_ICON keeps whatever it held.
  if (!shell.tray_factory) {
    return failure("no tray available");
  }
  Result<std::shared_ptr<TrayIcon>> icon = shell.tray_factory->create(std::move(spec));
  if (!icon) {
    // The factory's error is passed on unchanged and nothing is stored.
    return failure(icon.error());
  }
  set_tray_icon(std::move(*icon));
  return {};
}

void on_tray_menu_event(const ShellApp& shell, std::string_view id) {
  if (id == kMenuShow) {
    show_main_window(shell);
  } else if (id == kMenuAutostart) {
    toggle_autostart(shell);
  } else if (id == kMenuQuit) {
    // exit is optional; without it, quit does nothing.
    if (shell.exit) {
      shell.exit(0);
    }
  }
}

}  // namespace quillet
