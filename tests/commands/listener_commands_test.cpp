/*
 * Tests the listener switch commands. toggle_listener stores the requested value in
 * LISTENER_ENABLED, answers it, and passes it to the tooltip seam on every call when one is set.
 * get_listener_status reads the switch directly. Neither makes a data-folder look-up.
 */
#include "commands/listener_commands.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "command_fixture.hpp"
#include "commands/listener_tooltip.hpp"

namespace quillet::testing {
namespace {

class ListenerCommands : public CommandFixture {};

TEST_F(ListenerCommands, SwitchingOffAndOnShowsInStatusAndTooltip) {
  EXPECT_EQ(call("toggle_listener", R"({"enabled":false})"), (CommandAnswer{true, "false"}));
  EXPECT_FALSE(LISTENER_ENABLED.load());
  EXPECT_EQ(call("get_listener_status"), (CommandAnswer{true, "false"}));
  EXPECT_EQ(*tooltip_states, std::vector<bool>{false});

  EXPECT_EQ(call("toggle_listener", R"({"enabled":true})"), (CommandAnswer{true, "true"}));
  // Status takes no arguments, so the extra enabled key is ignored and the switch's true comes
  // back.
  EXPECT_EQ(call("get_listener_status", R"({"enabled":false})"), (CommandAnswer{true, "true"}));
  EXPECT_EQ(*tooltip_states, (std::vector<bool>{false, true}));
  EXPECT_EQ(folders->lookups(), 0);
}

TEST_F(ListenerCommands, SettingTheValueInForceStillSetsTheTooltip) {
  // Setting the value already in force still reaches the tooltip each time.
  EXPECT_EQ(toggle_listener(true), true);
  EXPECT_EQ(toggle_listener(true), true);
  EXPECT_EQ(*tooltip_states, (std::vector<bool>{true, true}));
}

TEST_F(ListenerCommands, ToggleBeforeTheTrayExistsSetsTheSwitch) {
  // With no seam set, the switch still changes and nothing is recorded.
  set_listener_tooltip(nullptr);
  EXPECT_EQ(call("toggle_listener", R"({"enabled":false})"), (CommandAnswer{true, "false"}));
  EXPECT_EQ(get_listener_status(), false);
  EXPECT_TRUE(tooltip_states->empty());
}

TEST_F(ListenerCommands, StatusReadsTheSwitchItself) {
  LISTENER_ENABLED.store(false);
  EXPECT_FALSE(get_listener_status());
  LISTENER_ENABLED.store(true);
  EXPECT_TRUE(get_listener_status());
}

}  // namespace
}  // namespace quillet::testing
