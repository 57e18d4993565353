#include "lib/main_window.hpp"

#include <gtest/gtest.h>

#include "fakes/shell_fakes.hpp"
#include "lib/setup.hpp"
#include "log_capture.hpp"

namespace quillet {
namespace {

using testing::FakeWindow;
using testing::LogCapture;
using testing::TestShell;
using Calls = std::vector<std::string>;

const TrayPresence kTray{};

TEST(WindowEvents, CloseRequestIsVetoedHiddenAndLoggedEachTime) {
  LogCapture log;
  FakeWindow window;
  for (int round = 0; round < 2; ++round) {
    WindowEvent event{WindowEventKind::CloseRequested};
    on_window_event(window, event, kTray, nullptr);
    EXPECT_TRUE(event.close_vetoed);
  }
  EXPECT_EQ(window.calls, (Calls{"hide", "hide"}));
  EXPECT_EQ(log.target_messages(), (Calls{"app_lib 🪟 窗口已隐藏到托盘",
                                          "app_lib 🪟 窗口已隐藏到托盘"}));
}

TEST(WindowEvents, FailedHideStillVetoesAndLogs) {
  LogCapture log;
  FakeWindow window;
  window.operations_fail = true;
  WindowEvent event{WindowEventKind::CloseRequested};
  on_window_event(window, event, kTray, nullptr);
  EXPECT_TRUE(event.close_vetoed);
  EXPECT_EQ(log.target_messages().size(), 1U);
}

TEST(WindowEvents, OtherEventsChangeNothing) {
  LogCapture log;
  FakeWindow window;
  WindowEvent event{WindowEventKind::Other};
  on_window_event(window, event, TrayPresence{false}, [](int) { FAIL() << "no exit"; });
  EXPECT_FALSE(event.close_vetoed);
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(log.target_messages().empty());
}

// The window's own lines; a listener thread that setup started may log beside them.
std::vector<testing::LoggedLine> window_lines(const LogCapture& log) {
  std::vector<testing::LoggedLine> lines = log.lines();
  std::erase_if(lines, [](const testing::LoggedLine& line) { return line.target != "app_lib"; });
  return lines;
}

// Without a tray the hidden window could never be reached again, so the program must end.
TEST(NoTray, TheWindowIsShownAndClosingItEndsTheProgramUntilATrayComes) {
  TestShell t;
  ASSERT_TRUE(t.shell.tray_presence->available) << "a tray is taken to be there at first";
  ASSERT_TRUE(setup_application(t.shell));  // installs the window's handler
  t.window->calls.clear();
  LogCapture log;

  on_tray_host_changed(t.shell, false);
  EXPECT_EQ(t.window->calls, (Calls{"unminimize", "show", "focus"}));
  const auto warned = window_lines(log);
  ASSERT_EQ(warned.size(), 1U);
  EXPECT_EQ(warned[0].level, log::Level::Warn);
  EXPECT_EQ(
      warned[0].message,
      "⚠️ 没有可用的系统托盘：窗口保持显示，关闭窗口将退出程序");

  t.window->calls.clear();
  EXPECT_FALSE(t.window->close_request_vetoed());
  EXPECT_EQ(t.exit_codes, std::vector<int>{0});
  EXPECT_TRUE(t.window->calls.empty()) << "nothing is hidden on the way out";
  EXPECT_EQ(window_lines(log).back().message,
            "🪟 没有系统托盘，关闭窗口即退出程序");

  // A tray that comes later brings closing to the tray back, without touching the window.
  on_tray_host_changed(t.shell, true);
  EXPECT_TRUE(t.window->calls.empty());
  EXPECT_EQ(window_lines(log).back().message, "🔔 系统托盘已可用，关闭窗口将隐藏到托盘");
  EXPECT_TRUE(t.window->close_request_vetoed());
  EXPECT_EQ(t.window->calls, Calls{"hide"});
  EXPECT_EQ(t.exit_codes, std::vector<int>{0});
}

TEST(NoTray, OnlyAChangeIsActedOn) {
  TestShell t;
  LogCapture log;
  on_tray_host_changed(t.shell, true);
  EXPECT_TRUE(t.window->calls.empty());
  on_tray_host_changed(t.shell, false);
  on_tray_host_changed(t.shell, false);
  EXPECT_EQ(window_lines(log).size(), 1U) << "one warning while the tray stays away";
  EXPECT_EQ(window_lines(log)[0].level, log::Level::Warn);
  EXPECT_EQ(t.window->calls, (Calls{"unminimize", "show", "focus"}));

  t.shell.main_window = nullptr;  // no window "main": the warning alone
  on_tray_host_changed(t.shell, true);
  on_tray_host_changed(t.shell, false);
  EXPECT_EQ(window_lines(log).size(), 3U) << "the tray came, then went again";
}

TEST(SecondInstance, ShowsAndFocusesWithoutUnminimisingWhateverItWasGiven) {
  TestShell t;
  LogCapture log;
  on_second_instance(t.shell, {"--autostart", "x|y"}, "/somewhere");
  EXPECT_EQ(t.window->calls, (Calls{"show", "focus"}));
  EXPECT_TRUE(log.target_messages().empty());
}

TEST(SecondInstance, FocusIsStillAskedWhenShowFails) {
  TestShell t;
  t.window->operations_fail = true;
  on_second_instance(t.shell, {}, "");
  EXPECT_EQ(t.window->calls, (Calls{"show", "focus"}));
}

TEST(SecondInstance, WithoutAWindowNothingHappens) {
  TestShell t;
  t.shell.main_window = nullptr;
  on_second_instance(t.shell, {}, "/");
  EXPECT_TRUE(t.window->calls.empty());
}

}  // namespace
}  // namespace quillet
