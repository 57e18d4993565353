#include "lib/setup.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/app_config.hpp"
#include "app/build_time.hpp"
#include "commands/listener_tooltip.hpp"
#include "data/snippet_store.hpp"
#include "files/file_access.hpp"
#include "keyboard/listener.hpp"
#include "lib/main_window.hpp"
#include "log/logging.hpp"
#include "tray/tray_icon_slot.hpp"
#include "tray/tray_menu.hpp"

namespace quillet {
namespace {

// Created in place, also through a link that leads nowhere: there was no file, so a crash in the
// middle spoils nothing of the user's.
Status write_empty_list(const std::filesystem::path& path) {
  auto file = files::open_file(path, files::OpenMode::CreateOrTruncate);
  if (!file) {
    return failure(file.error());
  }
  if (auto written = files::write_all(*file, "[]"); !written) {
    return failure(written.error());
  }
  if (auto closed = file->close(); !closed) {
    return failure(closed.error());
  }
  return {};
}

}  // namespace

Status init_data_file(const App& app) {
  const std::filesystem::path path = snippets_file_path(app);
  std::error_code error;
  // An error while asking counts as absent, as does a link that leads nowhere.
  if (std::filesystem::exists(path, error)) {
    return {};
  }
  return write_empty_list(path);
}

void remove_minimize_button(Window& window) {
  if (!window.remove_minimize_box()) {
    return;
  }
  log::info(log::kTargetApp, "🪟 最小化按钮已彻底移除");
}

Status setup_application(const ShellApp& shell) {
  log::info(log::kTargetApp, "🚀 {} 启动中...", kProductName);
  log::info(log::kTargetApp, "📦 构建时间: {}", kBuildTime);

  if (const std::shared_ptr<Window> window = get_main_window(shell)) {
    (void)window->hide();
  }

  if (Status created = init_data_file(shell.app); !created) {
    return created;
  }
  log::info(log::kTargetApp, "💾 数据存储初始化完成");

  if (Status tray = create_tray(shell); !tray) {
    return tray;
  }
  // From now on the expansion switch shows its state in the tray's tooltip.
  set_listener_tooltip(&update_tray_tooltip);
  log::info(log::kTargetApp, "🔔 系统托盘已创建");

  if (Status listener = start_keyboard_listener(shell.app); !listener) {
    return listener;
  }

  if (const std::shared_ptr<Window> window = get_main_window(shell)) {
    // The handler keeps its own handle, a weak one, so the window does not own itself.
    window->set_event_handler([handle = std::weak_ptr<Window>(window), tray = shell.tray_presence,
                               exit = shell.exit](WindowEvent& event) {
      if (const std::shared_ptr<Window> own = handle.lock()) {
        on_window_event(*own, event, *tray, exit);
      }
    });
    remove_minimize_button(*window);
  }
  return {};
}

}  // namespace quillet
