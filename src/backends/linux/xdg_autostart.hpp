// Start with the session through an XDG autostart entry, <folder>/<product>.desktop. It counts
// as on while the entry exists and is not switched off in the desktop's own settings
// (Hidden=true or X-GNOME-Autostart-enabled=false).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/autostart.hpp"

namespace quillet {

// $XDG_CONFIG_HOME/autostart when that is absolute, else .config/autostart in the home folder.
Result<std::filesystem::path> xdg_autostart_folder();

// The path of the running program file.
Result<std::filesystem::path> running_executable_path();

// The Exec= value that starts the executable with the arguments, quoted and escaped as desktop
// entries require.
std::string desktop_exec_value(const std::filesystem::path& executable,
                               const std::vector<std::string>& arguments);

// Whether the text of an autostart entry leaves it switched on.
bool desktop_entry_enabled(std::string_view text);

class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::filesystem::path folder, std::string product_name,
               std::filesystem::path executable, std::vector<std::string> arguments);

  Result<bool> is_enabled() override;
  Status enable() override;   // writes the entry, replacing any that is there
  Status disable() override;  // removes the entry; an error when there is none

  const std::filesystem::path& entry_path() const { return entry_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path entry_;
  std::string product_name_;
  std::filesystem::path executable_;
  std::vector<std::string> arguments_;
};

}  // namespace quillet
