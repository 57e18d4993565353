#include "commands/listener_commands.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "platform/fake/fake_tray_icon.hpp"

namespace quillet::testing {
namespace {

class ListenerCommands : public CommandFixture {
 protected:
  std::shared_ptr<FakeTrayIcon> icon = std::make_shared<FakeTrayIcon>("Quillet (已启动)");
};

TEST_F(ListenerCommands, SwitchingOffAndOnShowsInStatusAndTooltip) {
  set_tray_icon(icon);

  EXPECT_EQ(call("toggle_listener", R"({"enabled":false})"), (CommandAnswer{true, "false"}));
  EXPECT_FALSE(LISTENER_ENABLED.load());
  EXPECT_EQ(call("get_listener_status"), (CommandAnswer{true, "false"}));
  EXPECT_EQ(icon->tooltip(), "Quillet (已暂停)");

  EXPECT_EQ(call("toggle_listener", R"({"enabled":true})"), (CommandAnswer{true, "true"}));
  EXPECT_EQ(call("get_listener_status", R"({"enabled":false})"), (CommandAnswer{true, "true"}));
  EXPECT_EQ(icon->tooltip(), "Quillet (已启动)");
  EXPECT_EQ(folders->lookups(), 0);
}

TEST_F(ListenerCommands, SettingTheValueInForceStillSetsTheTooltip) {
  set_tray_icon(icon);
  EXPECT_EQ(toggle_listener(true), true);
  EXPECT_EQ(toggle_listener(true), true);
  EXPECT_EQ(icon->history(),
            (std::vector<std::string>{"Quillet (已启动)", "Quillet (已启动)", "Quillet (已启动)"}));
}

TEST_F(ListenerCommands, ToggleBeforeTheTrayExistsSetsTheSwitch) {
  EXPECT_EQ(call("toggle_listener", R"({"enabled":false})"), (CommandAnswer{true, "false"}));
  EXPECT_EQ(get_listener_status(), false);
  set_tray_icon(icon);
  // The icon that comes later keeps its own text until the next toggle.
  EXPECT_EQ(icon->history(), std::vector<std::string>{"Quillet (已启动)"});
}

TEST_F(ListenerCommands, StatusReadsTheSwitchItself) {
  LISTENER_ENABLED.store(false);
  EXPECT_FALSE(get_listener_status());
  LISTENER_ENABLED.store(true);
  EXPECT_TRUE(get_listener_status());
}

}  // namespace
}  // namespace quillet::testing
