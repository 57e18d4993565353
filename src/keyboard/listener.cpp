#include "keyboard/listener.hpp"

#include <system_error>
#include <thread>

#include "base/os_error.hpp"
#include "keyboard/expansion.hpp"
#include "keyboard/input_event_handler.hpp"
#include "keyboard/thread_name.hpp"
#include "log/logging.hpp"
#include "platform/input_hook.hpp"

namespace quillet {

Status start_keyboard_listener(const App& app) {
  log::info(log::kTargetKeyboard, "🔑 正在启动全局键盘监听...");
  log::warn(log::kTargetKeyboard,
            "⚠️  "
            "请注意：全局键盘监听需要管理员权限才能拦截其他程序的按键。");
  log::warn(log::kTargetKeyboard,
            "⚠️  如果替换不生效，请以管理员身份重新运行此程序。");
  try {
    std::thread([app] {
      name_current_thread("keyboard-listener");
      run_keyboard_listener(app);
    }).detach();
  } catch (const std::system_error& failed) {
    return failure(os_error_text(failed.code().value()));
  }
  return {};
}

void run_keyboard_listener(const App& app) {
  run_keyboard_listener(app, start_expansion_thread);
}

void run_keyboard_listener(const App& app, const ExpansionLauncher& launch) {
  log::info(log::kTargetKeyboard, "🔑 键盘监听线程已启动，等待事件...");
  auto listened = app.input_hook->listen(
      [app, launch](const InputEvent& event) { handle_input_event(app, event, launch); });
  if (!listened) {
    log::error(log::kTargetKeyboard, "🔑 键盘监听错误: {}({})", listened.error().name,
               listened.error().code);
    return;
  }
  log::info(log::kTargetKeyboard, "🔑 键盘监听正常退出");
}

}  // namespace quillet
