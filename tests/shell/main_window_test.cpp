/*
 * Checks the shell's handlers for window events and for a second launch. A close request is turned
 * into a hide plus a log record, and a second instance brings the existing window forward.
 */
#include "lib/main_window.hpp"

#include <gtest/gtest.h>

#include "log_capture.hpp"
#include "shell_fakes.hpp"

namespace quillet {
namespace {

using testing::FakeWindow;
using testing::LogCapture;
using testing::TestShell;
using Calls = std::vector<std::string>;

// Two rounds show that the veto is not one-shot: each request is vetoed, hidden and logged.
TEST(WindowEvents, CloseRequestIsVetoedHiddenAndLoggedEachTime) {
  LogCapture log;
  FakeWindow window;
  for (int round = 0; round < 2; ++round) {
    WindowEvent event{WindowEventKind::CloseRequested};
    on_window_event(window, event);
    EXPECT_TRUE(event.close_vetoed);
  }
  EXPECT_EQ(window.calls, (Calls{"hide", "hide"}));
  EXPECT_EQ(log.target_messages(), (Calls{"app_lib 🪟 窗口已隐藏到托盘",
                                          "app_lib 🪟 窗口已隐藏到托盘"}));
}

// The veto does not depend on hide() succeeding, and one record is still logged.
TEST(WindowEvents, FailedHideStillVetoesAndLogs) {
  LogCapture log;
  FakeWindow window;
  window.operations_fail = true;
  WindowEvent event{WindowEventKind::CloseRequested};
  on_window_event(window, event);
  EXPECT_TRUE(event.close_vetoed);
  EXPECT_EQ(log.target_messages().size(), 1U);
}

TEST(WindowEvents, OtherEventsChangeNothing) {
  LogCapture log;
  FakeWindow window;
  WindowEvent event{WindowEventKind::Other};
  on_window_event(window, event);
  EXPECT_FALSE(event.close_vetoed);
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(log.target_messages().empty());
}

// The arguments, including one containing a bar, and the folder are ignored. The window gets only
// show and then focus, never unminimize, and nothing is logged.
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
  // t.window still holds the fake, so its calls can be checked after the shell drops it.
  t.shell.main_window = nullptr;
  on_second_instance(t.shell, {}, "/");
  EXPECT_TRUE(t.window->calls.empty());
}

}  // namespace
}  // namespace quillet
