#include "lib/setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "commands/listener_commands.hpp"
#include "data/snippet_store.hpp"
#include "fakes/shell_fakes.hpp"
#include "keyboard/listener_state.hpp"
#include "links.hpp"
#include "log_capture.hpp"
#include "os_errors.hpp"
#include "tray/tray_icon_slot.hpp"

namespace quillet {
namespace {

using testing::kFileInTheWay;
using testing::kNoSuchFolder;
using testing::LogCapture;
using testing::make_symlink;
using testing::TestShell;
using Calls = std::vector<std::string>;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's own lines (the listener thread may add its own at any point).
Calls app_lines(const LogCapture& log) {
  Calls lines;
  for (const std::string& line : log.target_messages()) {
    if (line.starts_with("app_lib ")) {
      lines.push_back(line);
    }
  }
  return lines;
}

class Setup : public ::testing::Test {
 protected:
  TestShell t;
};

TEST_F(Setup, RunsItsStepsInOrderAndLeavesAHiddenWindowThatClosesToTheTray) {
  LogCapture log;
  ASSERT_TRUE(setup_application(t.shell));

  const Calls lines = app_lines(log);
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[0], "app_lib 🚀 Quillet 启动中...");
  EXPECT_TRUE(lines[1].starts_with("app_lib 📦 构建时间: ")) << lines[1];
  EXPECT_EQ(lines[1].size(), std::string("app_lib 📦 构建时间: ").size() + 32);
  EXPECT_EQ(lines[2], "app_lib 💾 数据存储初始化完成");
  EXPECT_EQ(lines[3], "app_lib 🔔 系统托盘已创建");
  EXPECT_EQ(lines[4], "app_lib 🪟 最小化按钮已彻底移除");

  // The keyboard lines come between the tray and the minimise box.
  const Calls all = log.target_messages();
  const auto tray = std::find(all.begin(), all.end(), lines[3]);
  const auto box = std::find(all.begin(), all.end(), lines[4]);
  EXPECT_TRUE(std::any_of(tray, box, [](const std::string& line) {
    return line.starts_with("app_lib::keyboard ");
  })) << "the listener starts after the tray and before the window's last step";

  EXPECT_EQ(t.window->calls, (Calls{"hide", "set_event_handler", "remove_minimize_box"}));
  EXPECT_EQ(read_file(snippets_file_path(t.shell.app)), "[]");
  EXPECT_TRUE(t.tray->icon);

  EXPECT_TRUE(t.window->close_request_vetoed());
  EXPECT_EQ(t.window->calls.back(), "hide");
}

TEST_F(Setup, ConnectsTheExpansionSwitchToTheTrayTooltip) {
  ASSERT_TRUE(setup_application(t.shell));
  ASSERT_TRUE(t.tray->icon);
  toggle_listener(false);
  toggle_listener(true);
  reset_listener_state_for_tests();
  EXPECT_EQ(t.tray->icon->tooltips, (Calls{"Quillet (已暂停)", "Quillet (已启动)"}));
}

TEST_F(Setup, AnExistingSnippetFileKeepsItsBytesWhateverTheyAre) {
  for (const std::string& content :
       {std::string(), std::string("not json {"), std::string("[{\"id\":\"1\"}]")}) {
    const std::filesystem::path path = snippets_file_path(t.shell.app);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    LogCapture log;
    ASSERT_TRUE(init_data_file(t.shell.app));
    EXPECT_EQ(read_file(path), content);
  }
}

// A data file that cannot be made, and the system's words for it.
struct FailedDataFileCase {
  const char* name;
  std::function<void(const std::filesystem::path& file)> block;
  std::string error;
  friend void PrintTo(const FailedDataFileCase& tested, std::ostream* out) { *out << tested.name; }
};

class FailedDataFile : public Setup, public ::testing::WithParamInterface<FailedDataFileCase> {};

TEST_P(FailedDataFile, EndsSetupBeforeTrayAndListener) {
  GetParam().block(snippets_file_path(t.shell.app));
  LogCapture log;
  const Status result = setup_application(t.shell);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_FALSE(t.tray->made) << "no tray after a failed data file";
  for (const std::string& line : log.target_messages()) {
    EXPECT_FALSE(line.starts_with("app_lib::keyboard ")) << line;
    EXPECT_NE(line, "app_lib 💾 数据存储初始化完成");
  }
  EXPECT_EQ(t.window->calls, (Calls{"hide"}));
}

const FailedDataFileCase kFailedDataFiles[] = {
    // A file has the data folder's name.
    {"file_in_the_folders_place",
     [](const std::filesystem::path& file) {
       std::filesystem::remove_all(file.parent_path());
       std::ofstream(file.parent_path()) << "in the way";
     },
     kFileInTheWay},
#ifndef _WIN32
    // A link into a missing folder: the file counts as absent and cannot be made through the
    // link. (Wine replaces such a link with the new file instead of following it.)
    {"link_into_a_missing_folder",
     [](const std::filesystem::path& file) {
       ASSERT_TRUE(make_symlink(file.parent_path() / "missing" / "target", file));
     },
     kNoSuchFolder},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, FailedDataFile, ::testing::ValuesIn(kFailedDataFiles),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(Setup, AFailedTrayEndsSetupBeforeTheListener) {
  t.tray->fail = true;
  LogCapture log;
  const Status result = setup_application(t.shell);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "tray refused");
  for (const std::string& line : log.target_messages()) {
    EXPECT_FALSE(line.starts_with("app_lib::keyboard ")) << line;
    EXPECT_NE(line, "app_lib 🔔 系统托盘已创建");
  }
  EXPECT_FALSE(t.window->has_handler());
}

TEST_F(Setup, WithoutAWindowTheOtherStepsStillRun) {
  t.shell.main_window = nullptr;
  LogCapture log;
  ASSERT_TRUE(setup_application(t.shell));
  const Calls lines = app_lines(log);
  EXPECT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines.back(), "app_lib 🔔 系统托盘已创建");
  EXPECT_TRUE(t.window->calls.empty());
}

TEST_F(Setup, FailedWindowOperationsAreIgnored) {
  t.window->operations_fail = true;
  ASSERT_TRUE(setup_application(t.shell));
}

TEST(RemoveMinimizeButton, LogsOnlyWhenTheWindowHasANativeWindow) {
  for (const bool native : {true, false}) {
    testing::FakeWindow window;
    window.has_native_window = native;
    LogCapture log;
    remove_minimize_button(window);
    EXPECT_EQ(log.target_messages().size(), native ? 1U : 0U);
  }
}

}  // namespace
}  // namespace quillet
