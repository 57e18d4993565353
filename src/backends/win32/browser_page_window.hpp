// The window "main" on Windows: the page in a browser's app window (page_browser.hpp), served
// over loopback HTTP (loopback_page_server.hpp). The server starts when the page is first asked
// for and serves until the program ends. Showing opens the window, or brings the one the program
// opened to the front while it is there; hiding closes it, which ends only the page. The
// browser tells the program nothing of its window, so no window events come from it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>

#include "backends/win32/loopback_page_server.hpp"
#include "backends/win32/page_browser.hpp"
#include "platform/main_window_options.hpp"
#include "platform/window.hpp"

namespace quillet {

class BrowserPageWindow final : public Window {
 public:
  // port_file keeps the server's port from run to run.
  BrowserPageWindow(const MainWindowOptions& options, PageRequestHandler handler,
                    std::filesystem::path port_file);

  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status unminimize() override;
  void set_event_handler(EventHandler handler) override { handler_ = std::move(handler); }
  // The browser's frame is the browser's own.
  Status remove_minimize_box() override;

  // The page's window while it is there, for the dialogs to stand in front of.
  HWND page_window() { return browser_.window(); }

 private:
  Status open_page();

  std::string page_path_;
  PageRequestHandler answer_page_;
  std::filesystem::path port_file_;
  std::unique_ptr<LoopbackPageServer> server_;
  PageBrowser browser_;
  EventHandler handler_;
};

}  // namespace quillet
