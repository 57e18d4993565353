// The tray icon as an Ayatana AppIndicator (a status-notifier item, falling back to an XEmbed
// icon by itself) with a GTK menu. The indicator has no tooltip: the hover text is its title,
// which is what status-notifier hosts show, and the tooltip of its XEmbed fallback icon. The item
// is registered with the desktop's watcher from here when the library's own registration did not
// happen or was turned down.
#pragma once

#include <filesystem>
#include <string>

#include "platform/tray.hpp"

namespace quillet {

class AppIndicatorTrayFactory final : public TrayFactory {
 public:
  // The icon image is written as a file into image_folder (one only the user can open).
  AppIndicatorTrayFactory(std::string indicator_id, std::filesystem::path image_folder);

  Result<std::shared_ptr<TrayIcon>> create(TrayIconSpec spec) override;

 private:
  std::string indicator_id_;
  std::filesystem::path image_folder_;
};

}  // namespace quillet
