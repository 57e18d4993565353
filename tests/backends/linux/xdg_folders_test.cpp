#include "backends/linux/xdg_folders.hpp"
#include "backends/linux/xdg_autostart.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillet {
namespace {

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    apply(value);
  }
  ~ScopedEnv() { apply(old_); }

 private:
  void apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

struct FolderCase {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::string expected;  // "~" stands for the home that the password database names
};

// The home of the user running the test, from the password database.
std::string password_home() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr ? entry->pw_dir : "";
}

class XdgFoldersTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(XdgFoldersTest, ResolvesBothFoldersToTheDataHome) {
  const FolderCase& c = GetParam();
  ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
  ScopedEnv home("HOME", c.home);
  XdgFolders folders;
  std::string expected = c.expected;
  if (expected.starts_with("~")) {
    expected.replace(0, 1, password_home());
  }
  for (const auto& got : {folders.roaming_app_data(), folders.local_app_data()}) {
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(got->string(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XdgFoldersTest,
    ::testing::Values(FolderCase{"/x/data", "/home/u", "/x/data"},
                      FolderCase{std::nullopt, "/home/u", "/home/u/.local/share"},
                      FolderCase{"", "/home/u", "/home/u/.local/share"},
                      FolderCase{"relative/data", "/home/u", "/home/u/.local/share"},
                      // A session without HOME: the password database names the home.
                      FolderCase{std::nullopt, std::nullopt, "~/.local/share"},
                      FolderCase{std::nullopt, "relative-home", "~/.local/share"},
                      FolderCase{std::nullopt, "", "~/.local/share"}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

TEST(AutostartFolder, FollowsTheConfigHomeElseTheHomeFromThePasswordDatabase) {
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
    EXPECT_EQ(xdg_autostart_folder().value(), "/x/config/autostart");
  }
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  const Result<std::filesystem::path> folder = xdg_autostart_folder();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, std::filesystem::path(password_home()) / ".config" / "autostart");
}

}  // namespace
}  // namespace quillet
