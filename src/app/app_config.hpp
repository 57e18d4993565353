// The program's identity and its one window, fixed when it is built.
#pragma once

#include <string_view>

namespace quillet {

inline constexpr std::string_view kProductName = "Quillet";
// The version and company name are the executable's version resource; no code reads them.
inline constexpr std::string_view kVersion = "2.1.0";
inline constexpr std::string_view kIdentifier = "com.quillet.app";
inline constexpr std::string_view kCompanyName = "quillet";

// The default window icon, which is also the tray icon, is this many pixels square.
inline constexpr int kWindowIconSize = 32;

// Every setting of the one window is kept as the product states it, also those no backend
// applies (shadow, drag and drop, ...), so that a backend that can apply them finds them here.
struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  bool centred;
  bool resizable;
  bool maximizable;
  bool minimizable;  // at creation; setup removes the minimise box
  bool closable;     // closing only hides the window
  bool decorated;
  bool shadow;
  bool visible;  // at creation; setup hides the window at once
  bool focused;
  bool focusable;
  bool fullscreen;
  bool maximized;
  bool transparent;
  bool always_on_top;
  bool always_on_bottom;
  bool skip_taskbar;
  bool content_protected;
  bool drag_drop;
  bool zoom_hotkeys;
  bool incognito;  // false: the page's storage persists between runs
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .page = "index.html",
    .title = kProductName,
    .width = 900,
    .height = 680,
    .min_width = 720,
    .min_height = 500,
    .centred = true,
    .resizable = true,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .decorated = true,
    .shadow = true,
    .visible = true,
    .focused = true,
    .focusable = true,
    .fullscreen = false,
    .maximized = false,
    .transparent = false,
    .always_on_top = false,
    .always_on_bottom = false,
    .skip_taskbar = false,
    .content_protected = false,
    .drag_drop = true,
    .zoom_hotkeys = false,
    .incognito = false,
};

}  // namespace quillet
