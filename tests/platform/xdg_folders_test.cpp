/*
 * Checks that the roaming and the local data folder both resolve to one data home, chosen from
 * XDG_DATA_HOME and HOME. Each case sets both variables only for its own duration and restores
 * them afterwards.
 */
#include "platform/linux/xdg_folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillet {
namespace {

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string before apply() runs, since setenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    apply(value);
  }
  // A variable that was unset at construction has no old value, so it is unset again here.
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
  std::optional<std::string> expected;  // none: the resolver fails
};

class XdgFoldersTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(XdgFoldersTest, ResolvesBothFoldersToTheDataHome) {
  const FolderCase& c = GetParam();
  ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
  ScopedEnv home("HOME", c.home);
  XdgFolders folders;
  for (const auto& got : {folders.roaming_app_data(), folders.local_app_data()}) {
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_EQ(got->string(), *c.expected);
    } else {
      EXPECT_FALSE(got.has_value());
    }
  }
}

// An absolute XDG_DATA_HOME is used as it is. An unset, empty or relative one falls back to HOME
// plus /.local/share, and a missing or relative HOME then makes both folders fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, XdgFoldersTest,
    ::testing::Values(FolderCase{"/x/data", "/home/u", "/x/data"},
                      FolderCase{std::nullopt, "/home/u", "/home/u/.local/share"},
                      FolderCase{"", "/home/u", "/home/u/.local/share"},
                      FolderCase{"relative/data", "/home/u", "/home/u/.local/share"},
                      FolderCase{std::nullopt, std::nullopt, std::nullopt},
                      FolderCase{std::nullopt, "relative-home", std::nullopt}),
    [](const auto& param_info) { return "Case" + std::to_string(param_info.index); });

}  // namespace
}  // namespace quillet
