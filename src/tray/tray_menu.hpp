// The tray icon with its three-item menu, and what a click on an item does.
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "platform/shell_app.hpp"
#include "platform/tray.hpp"

namespace quillet {

inline constexpr std::string_view kMenuShow = "show";
inline constexpr std::string_view kMenuAutostart = "autostart";
inline constexpr std::string_view kMenuQuit = "quit";

// A plain, enabled menu item.
TrayMenuItem new_tray_menu_item(std::string_view id, std::string_view label);

// Builds the menu ("主界面", "开机自启" checked when start with the system is on, "退出") and the
// icon, and keeps the icon in TRAY_ICON.
Status create_tray(const ShellApp& shell);

// "show": unminimise, show and focus "main"; "autostart": switch start with the system to the
// other state; "quit": exit with code 0; anything else: nothing. Every error is dropped.
void on_tray_menu_event(const ShellApp& shell, std::string_view id);

}  // namespace quillet
