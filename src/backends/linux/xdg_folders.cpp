#include "backends/linux/xdg_folders.hpp"

#include "backends/linux/home_folder.hpp"

namespace quillet {
namespace {

Result<std::filesystem::path> data_home() {
  return xdg_base_folder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

}  // namespace

Result<std::filesystem::path> XdgFolders::roaming_app_data() const {
  return data_home();
}

Result<std::filesystem::path> XdgFolders::local_app_data() const {
  return data_home();
}

}  // namespace quillet
