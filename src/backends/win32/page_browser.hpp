// The page's window: an app window of Microsoft Edge, found through the registry's App Paths,
// with a profile folder of the program's own; without Edge, the default browser. The processes
// it started are kept, so the window can be found again: brought to the front instead of opening
// another, or closed.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillet {

struct AppWindowPlan {
  std::filesystem::path profile_folder;
  std::filesystem::path cache_folder;
  int width = 0;
  int height = 0;
  // The top left corner; none leaves the place to the browser.
  std::optional<POINT> position;
};

// Edge's program file as App Paths names it, the user's key first, then the machine's; none
// without Edge.
std::optional<std::wstring> find_edge();

// The command line that opens the address in an app window of Edge.
std::wstring edge_command_line(std::wstring_view edge, std::string_view address,
                               const AppWindowPlan& plan);

// One argument, quoted so that CommandLineToArgvW reads it back as it was.
std::wstring quote_argument(std::wstring_view argument);

// The top left corner that centres a window of that size in the primary screen's work area.
POINT centred_position(int width, int height);

class PageBrowser {
 public:
  explicit PageBrowser(AppWindowPlan plan) : plan_(std::move(plan)) {}
  ~PageBrowser();
  PageBrowser(const PageBrowser&) = delete;
  PageBrowser& operator=(const PageBrowser&) = delete;

  // Opens the address in Edge's app window, or in the default browser without Edge.
  Status open(std::string_view address);

  // A shown top-level window of a process that open() started; none when none is left.
  HWND window();

  // Asks every such window to close.
  void close_windows();

 private:
  std::vector<DWORD> live_process_ids();

  AppWindowPlan plan_;
  std::vector<HANDLE> processes_;
};

}  // namespace quillet
