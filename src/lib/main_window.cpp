#include "lib/main_window.hpp"

#include "lib/logging.hpp"

namespace quillet {

std::shared_ptr<Window> get_main_window(const ShellApp& shell) {
  return shell.main_window;
}

void on_window_event(Window& window, WindowEvent& event) {
  if (event.kind != WindowEventKind::CloseRequested) {
    return;
  }
  event.veto_close();
  (void)window.hide();
  log::info(log::kTargetApp, "🪟 窗口已隐藏到托盘");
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
