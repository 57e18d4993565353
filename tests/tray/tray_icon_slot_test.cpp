/*
 * Tests the shared slot that holds the tray icon: update_tray_tooltip sets the text of whichever
 * icon is in the slot, and does nothing when the slot is empty. The fixture empties the slot
 * afterwards so no test sees another's icon.
 */
#include "tray/tray_icon_slot.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_tray_icon.hpp"

namespace quillet {
namespace {

class TrayIconSlotTest : public ::testing::Test {
 protected:
  ~TrayIconSlotTest() override { set_tray_icon(nullptr); }
};

TEST_F(TrayIconSlotTest, TooltipFollowsTheGivenValue) {
  auto icon = std::make_shared<FakeTrayIcon>();
  set_tray_icon(icon);
  update_tray_tooltip(false);
  update_tray_tooltip(true);
  // The expected history starts with an empty tooltip, then gets one entry per update: the paused
  // text for false and the started text for true.
  EXPECT_EQ(icon->history(),
            (std::vector<std::string>{"", "Quillet (已暂停)", "Quillet (已启动)"}));
}

TEST_F(TrayIconSlotTest, WithoutAnIconNothingHappens) {
  update_tray_tooltip(false);
  auto icon = std::make_shared<FakeTrayIcon>();
  set_tray_icon(icon);
  set_tray_icon(nullptr);
  update_tray_tooltip(false);
  EXPECT_EQ(icon->history(), std::vector<std::string>{""});
}

// Swaps the icon on one thread while another thread sets tooltips, to exercise the slot under
// concurrent use.
TEST_F(TrayIconSlotTest, IconMayBeReplacedWhileTooltipsAreSet) {
  auto first = std::make_shared<FakeTrayIcon>();
  auto second = std::make_shared<FakeTrayIcon>();
  std::thread toggler([] {
    for (int i = 0; i < 2000; ++i) {
      update_tray_tooltip(i % 2 == 0);
    }
  });
  // The last pass, i = 1999, is odd, so second is the icon left in the slot when the final update
  // arrives.
  for (int i = 0; i < 2000; ++i) {
    set_tray_icon(i % 2 == 0 ? first : second);
  }
  toggler.join();
  update_tray_tooltip(false);
  EXPECT_EQ(second->tooltip(), "Quillet (已暂停)");
}

}  // namespace
}  // namespace quillet
