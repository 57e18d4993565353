#include "lib/main_window.hpp"

#include "log/logging.hpp"

namespace quillet {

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
