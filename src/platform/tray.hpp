// Main thread only; the icon's handlers run there too.
// Making the tray icon: an image, a text menu and the hover text. The icon it makes is the
// TrayIcon the rest of the program changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/tray_icon.hpp"

namespace quillet {

enum class TrayMenuItemKind : std::uint8_t { Plain, Check };

struct TrayMenuItem {
  std::string id;
  std::string label;
  TrayMenuItemKind kind = TrayMenuItemKind::Plain;
  bool enabled = true;
  bool checked = false;  // check items only
};

struct TrayIconSpec {
  std::span<const unsigned char> rgba;  // square image, 4 bytes a pixel
  int size = 0;                         // width = height
  std::vector<TrayMenuItem> menu;
  std::string tooltip;
  // Called on the main thread with the clicked item's id; a check item has flipped its mark
  // before.
  std::function<void(std::string_view id)> on_menu_event;
};

class TrayFactory {
 public:
  virtual ~TrayFactory() = default;

  virtual Result<std::shared_ptr<TrayIcon>> create(TrayIconSpec spec) = 0;
};

}  // namespace quillet
