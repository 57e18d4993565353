#include "backends/win32/browser_page_window.hpp"

#include "log/logging.hpp"

namespace quillet {
namespace {

AppWindowPlan plan_for(const MainWindowOptions& options) {
  AppWindowPlan plan;
  plan.profile_folder = options.data_folder;
  plan.cache_folder = options.cache_folder;
  plan.width = options.width;
  plan.height = options.height;
  if (options.centered) {
    plan.position = centred_position(options.width, options.height);
  }
  return plan;
}

}  // namespace

BrowserPageWindow::BrowserPageWindow(const MainWindowOptions& options, PageRequestHandler handler,
                                     std::filesystem::path port_file)
    : page_path_(options.page_path),
      answer_page_(std::move(handler)),
      port_file_(std::move(port_file)),
      browser_(plan_for(options)) {}

Status BrowserPageWindow::show() {
  if (HWND window = browser_.window()) {
    SetForegroundWindow(window);
    return {};
  }
  Status opened = open_page();
  if (!opened) {
    // The caller drops the error; the user at least finds why in the log.
    log::warn(log::kTargetApp, "⚠️ 无法打开页面: {}", opened.error());
  }
  return opened;
}

Status BrowserPageWindow::open_page() {
  if (!server_) {
    Result<std::unique_ptr<LoopbackPageServer>> started =
        LoopbackPageServer::start(port_file_, answer_page_);
    if (!started) {
      return failure(started.error());
    }
    server_ = std::move(*started);
  }
  return browser_.open(server_->page_address(page_path_));
}

Status BrowserPageWindow::hide() {
  browser_.close_windows();
  return {};
}

Status BrowserPageWindow::set_focus() {
  HWND window = browser_.window();
  if (window == nullptr) {
    return failure("the page's window is not open");
  }
  SetForegroundWindow(window);
  return {};
}

Status BrowserPageWindow::unminimize() {
  HWND window = browser_.window();
  if (window == nullptr) {
    return failure("the page's window is not open");
  }
  if (IsIconic(window)) {
    ShowWindow(window, SW_RESTORE);
  }
  return {};
}

Status BrowserPageWindow::remove_minimize_box() {
  return failure("the browser's window is not the program's own");
}

}  // namespace quillet
