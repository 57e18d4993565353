#include "platform/linux/xdg_folders.hpp"

#include <cstdlib>

namespace quillet {
namespace {

// $XDG_DATA_HOME when set to an absolute path (relative values are invalid and ignored),
// else $HOME/.local/share.
Result<std::filesystem::path> data_home() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return failure("neither XDG_DATA_HOME nor HOME names an absolute folder");
}

}  // namespace

Result<std::filesystem::path> XdgFolders::roaming_app_data() const {
  return data_home();
}

Result<std::filesystem::path> XdgFolders::local_app_data() const {
  return data_home();
}

}  // namespace quillet
