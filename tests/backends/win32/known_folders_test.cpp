#include "backends/win32/known_folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace quillet {
namespace {

// The shell also hands the folders to every process in its environment.
std::filesystem::path from_environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
}

TEST(KnownFolders, AreTheUsersRoamingAndLocalApplicationDataFolders) {
  KnownFolders folders;
  const auto roaming = folders.roaming_app_data();
  const auto local = folders.local_app_data();
  ASSERT_TRUE(roaming.has_value()) << roaming.error();
  ASSERT_TRUE(local.has_value()) << local.error();

  EXPECT_TRUE(roaming->is_absolute());
  EXPECT_TRUE(std::filesystem::is_directory(*roaming));
  EXPECT_TRUE(std::filesystem::is_directory(*local));
  EXPECT_NE(*roaming, *local);
  EXPECT_TRUE(std::filesystem::equivalent(*roaming, from_environment(L"APPDATA")));
  EXPECT_TRUE(std::filesystem::equivalent(*local, from_environment(L"LOCALAPPDATA")));
}

}  // namespace
}  // namespace quillet
