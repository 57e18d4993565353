#include "lib/main_window.hpp"

#include "log/logging.hpp"

namespace quillet {

void on_window_event(Window& window, WindowEvent& event, const TrayPresence& tray,
                     const std::function<void(int exit_code)>& exit) {
  if (event.kind != WindowEventKind::CloseRequested) {
    return;
  }
  if (!tray.available) {
    log::info(log::kTargetApp, "🪟 没有系统托盘，关闭窗口即退出程序");
    if (exit) {
      exit(0);
    }
    return;
  }
  event.veto_close();
  (void)window.hide();
  log::info(log::kTargetApp, "🪟 窗口已隐藏到托盘");
}

void on_tray_host_changed(const ShellApp& shell, bool available) {
  if (shell.tray_presence->available == available) {
    return;
  }
  shell.tray_presence->available = available;
  if (available) {
    log::info(log::kTargetApp, "🔔 系统托盘已可用，关闭窗口将隐藏到托盘");
    return;
  }
  log::warn(
      log::kTargetApp,
      "⚠️ 没有可用的系统托盘：窗口保持显示，关闭窗口将退出程序");
  if (const std::shared_ptr<Window> window = get_main_window(shell)) {
    (void)window->unminimize();
    (void)window->show();
    (void)window->set_focus();
  }
}

void on_second_instance(const ShellApp& shell, const std::vector<std::string>& /*arguments*/,
                        const std::string& /*working_folder*/) {
  const std::shared_ptr<Window> window = get_main_window(shell);
  if (!window) {
    return;
  }
  (void)window->show();
  (void)window->set_focus();
}

}  // namespace quillet
