/*
 * Tests create_tray and on_tray_menu_event against the TestShell fakes. create_tray builds the
 * icon's spec, with three menu items, a tooltip and a 32-pixel image, and puts the icon into the
 * tooltip slot. Menu ids then drive the window, the autostart switch or an exit request.
 * LogCapture checks which log lines each path writes.
 */
#include "tray/tray_menu.hpp"

#include <gtest/gtest.h>

#include "fakes/shell_fakes.hpp"
#include "log_capture.hpp"
#include "tray/tray_icon_slot.hpp"

namespace quillet {
namespace {

using testing::LogCapture;
using testing::TestShell;
using Calls = std::vector<std::string>;

class TrayMenu : public ::testing::Test {
 protected:
  TestShell t;
};

TEST_F(TrayMenu, MenuHasTheThreeItemsInOrderAndTheIconGoesToTheSlot) {
  LogCapture log;
  ASSERT_TRUE(create_tray(t.shell));
  const TrayIconSpec& spec = *t.tray->made;
  ASSERT_EQ(spec.menu.size(), 3U);
  EXPECT_EQ(spec.menu[0].id, "show");
  EXPECT_EQ(spec.menu[0].label, "主界面");
  EXPECT_EQ(spec.menu[0].kind, TrayMenuItemKind::Plain);
  EXPECT_EQ(spec.menu[1].id, "autostart");
  EXPECT_EQ(spec.menu[1].label, "开机自启");
  EXPECT_EQ(spec.menu[1].kind, TrayMenuItemKind::Check);
  EXPECT_EQ(spec.menu[2].id, "quit");
  EXPECT_EQ(spec.menu[2].label, "退出");
  for (const TrayMenuItem& item : spec.menu) {
    EXPECT_TRUE(item.enabled) << item.id;
  }
  EXPECT_EQ(spec.tooltip, "Quillet (已启动)");
  EXPECT_EQ(spec.size, 32);
  // 4096 bytes is 32 × 32 pixels at four bytes each.
  EXPECT_EQ(spec.rgba.size(), 4096U);
  EXPECT_TRUE(log.target_messages().empty()) << "create_tray logs nothing itself";

  // The slot now holds the icon: the expansion switch reaches it.
  update_tray_tooltip(false);
  EXPECT_EQ(t.tray->icon->tooltips, (Calls{"Quillet (已暂停)"}));
}

struct CheckCase {
  const char* name;
  bool on;
  bool question_fails;
  bool checked;
};

class TrayCheckItem : public TrayMenu, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(TrayCheckItem, StartsFromTheRealStartWithTheSystemState) {
  t.autostart->on = GetParam().on;
  t.autostart->question_fails = GetParam().question_fails;
  ASSERT_TRUE(create_tray(t.shell));
  EXPECT_EQ(t.tray->made->menu[1].checked, GetParam().checked);
}

// When asking the system fails, the check mark starts cleared even though autostart is on.
INSTANTIATE_TEST_SUITE_P(States, TrayCheckItem,
                         ::testing::Values(CheckCase{"on", true, false, true},
                                           CheckCase{"off", false, false, false},
                                           CheckCase{"question_fails", true, true, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TrayMenu, AFailingTrayIsReturnedAndTheSlotStaysEmpty) {
  t.tray->fail = true;
  // The tray's own error text comes back unchanged, and the slot stays empty.
  const Status made = create_tray(t.shell);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "tray refused");
  update_tray_tooltip(false);  // no icon: nothing to reach, nothing breaks
}

TEST_F(TrayMenu, ClicksReachTheHandlerThroughTheIcon) {
  ASSERT_TRUE(create_tray(t.shell));
  t.tray->made->on_menu_event("quit");
  EXPECT_EQ(t.exit_codes, (std::vector<int>{0}));
}

TEST_F(TrayMenu, ShowUnminimisesShowsAndFocusesEvenWhenEachFails) {
  LogCapture log;
  on_tray_menu_event(t.shell, "show");
  t.window->operations_fail = true;
  on_tray_menu_event(t.shell, "show");
  // Each show event makes all three window calls in order, even when every one of them fails, and
  // the failures are not logged.
  EXPECT_EQ(t.window->calls, (Calls{"unminimize", "show", "focus", "unminimize", "show", "focus"}));
  EXPECT_TRUE(log.target_messages().empty());
}

TEST_F(TrayMenu, ShowWithoutAWindowDoesNothing) {
  t.shell.main_window = nullptr;
  on_tray_menu_event(t.shell, "show");
  EXPECT_TRUE(t.window->calls.empty());
}

struct ToggleCase {
  const char* name;
  bool on;
  bool question_fails;
  bool switch_fails;
  Calls calls;
  const char* line;
  bool on_after;
};

class TrayAutostartClick : public TrayMenu, public ::testing::WithParamInterface<ToggleCase> {};

// The autostart item asks the current state first and switches to the opposite. A failed question
// counts as off, so autostart is switched on. The logged line reports the switch requested even
// when the switch itself fails; that case still logs "closed" while autostart stays on.
TEST_P(TrayAutostartClick, SwitchesFromTheRealStateAndLogsEitherWay) {
  const ToggleCase& c = GetParam();
  t.autostart->on = c.on;
  t.autostart->question_fails = c.question_fails;
  t.autostart->switch_fails = c.switch_fails;
  LogCapture log;
  on_tray_menu_event(t.shell, "autostart");
  EXPECT_EQ(t.autostart->calls, c.calls);
  // Each line is the target app_lib::tray, a space and the message, as target_messages joins them.
  EXPECT_EQ(log.target_messages(), (Calls{c.line}));
  EXPECT_EQ(t.autostart->on, c.on_after);
}

INSTANTIATE_TEST_SUITE_P(States, TrayAutostartClick,
                         ::testing::Values(ToggleCase{"on_switches_off",
                                                      true,
                                                      false,
                                                      false,
                                                      {"ask", "disable"},
                                                      "app_lib::tray 🔌 开机自启已关闭",
                                                      false},
                                           ToggleCase{"off_switches_on",
                                                      false,
                                                      false,
                                                      false,
                                                      {"ask", "enable"},
                                                      "app_lib::tray 🔌 开机自启已开启",
                                                      true},
                                           ToggleCase{"failed_question_switches_on",
                                                      true,
                                                      true,
                                                      false,
                                                      {"ask", "enable"},
                                                      "app_lib::tray 🔌 开机自启已开启",
                                                      true},
                                           ToggleCase{"failed_switch_still_logs",
                                                      true,
                                                      false,
                                                      true,
                                                      {"ask", "disable"},
                                                      "app_lib::tray 🔌 开机自启已关闭",
                                                      true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Ids must match exactly: a different case, an empty id and a trailing space do nothing at all.
// Only "quit" asks for exit code 0.
TEST_F(TrayMenu, QuitAsksForExitCode0AndOtherIdsDoNothing) {
  for (const char* id : {"Show", "", "quit "}) {
    on_tray_menu_event(t.shell, id);
  }
  EXPECT_TRUE(t.exit_codes.empty());
  EXPECT_TRUE(t.window->calls.empty());
  EXPECT_TRUE(t.autostart->calls.empty());
  on_tray_menu_event(t.shell, "quit");
  EXPECT_EQ(t.exit_codes, (std::vector<int>{0}));
}

}  // namespace
}  // namespace quillet
