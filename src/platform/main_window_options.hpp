// Main thread only. What the window "main" is made from: the window table fixed at build time,
// the page it shows and where the page keeps its storage.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "platform/page_request.hpp"

namespace quillet {

struct MainWindowOptions {
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centered = true;
  bool resizable = true;
  // Shown and focused as soon as it is made (setup hides it at once).
  bool visible = true;
  std::span<const unsigned char> icon_rgba;  // square, 4 bytes a pixel
  int icon_size = 0;
  std::string page_path;  // "/index.html"
  // Where the page's storage persists between runs.
  std::filesystem::path data_folder;
  std::filesystem::path cache_folder;
  // Lets a WebDriver session drive the view (only when a test asks for it).
  bool allow_automation = false;
};

// Answers the page's requests; called on the main thread, one request at a time.
using PageRequestHandler = std::function<PageResponse(const PageRequest&)>;

}  // namespace quillet
