// The X11 input hook under a private X server: what RECORD reports for injected keys, pointer
// events, layouts with a second group and dead keys, and how listening ends.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backends/x11/x11_input_hook.hpp"
#include "child_process.hpp"
#include "hook_recorder.hpp"
#include "x_driver.hpp"

namespace quillet {
namespace {

using testing::RunningHook;
using testing::XDriver;

// X keycodes of the server's default evdev keymap.
enum Keycode : unsigned {
  kBackspace = 22,
  kTab = 23,
  kQ = 24,
  kE = 26,
  kY = 29,
  kCtrlLeft = 37,
  kA = 38,
  kApostrophe = 48,
  kShiftLeft = 50,
  kV = 55,
  kB = 56,
  kSlash = 61,
  kShiftRight = 62,
  kAltLeft = 64,
  kCapsLock = 66,
  kKeypad1 = 87,
  kKeypad3 = 89,
  kCtrlRight = 105,
  kKeypadDivide = 106,
  kAltRight = 108,
  kEnd = 115,
  kPageDown = 117,
  kSuperLeft = 133,
  kSuperRight = 134,
};

class InputHookTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(hook.live()) << "RECORD never reported an injected key"; }

  // Presses `held` in order, taps the key, releases `held`; returns the key's press event.
  std::optional<InputEvent> press(unsigned keycode, const std::vector<unsigned>& held = {}) {
    for (unsigned h : held) {
      const std::size_t before = hook.mark();
      driver.key(h, true);
      hook.wait_for([](const InputEvent& e) { return e.kind == InputEventKind::KeyPress; }, before);
    }
    const std::size_t from = hook.mark();
    driver.key(keycode, true);
    auto event =
        hook.wait_for([](const InputEvent& e) { return e.kind == InputEventKind::KeyPress; }, from);
    driver.key(keycode, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
      driver.key(*it, false);
    }
    // Let every release arrive, so the next step starts from a quiet recorder.
    hook.wait_for_count(held.size() + 2, from);
    return event;
  }

  XDriver driver;
  RunningHook hook{driver};
};

struct KeyCase {
  const char* name;
  std::vector<unsigned> held;
  unsigned keycode;
  std::uint16_t virtual_key;
  std::optional<std::string> text;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyPressCase : public InputHookTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPressCase, ReportsVirtualKeyAndText) {
  const KeyCase& c = GetParam();
  const auto event = press(c.keycode, c.held);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->key, c.virtual_key);
  EXPECT_EQ(event->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPressCase,
    ::testing::Values(KeyCase{"letter", {}, kA, 0x41, "a"},
                      KeyCase{"letter_with_left_shift", {kShiftLeft}, kA, 0x41, "A"},
                      KeyCase{"letter_with_right_shift", {kShiftRight}, kB, 0x42, "B"},
                      KeyCase{"slash_key_is_oem2", {}, kSlash, 0xBF, "/"},
                      KeyCase{
                          "shifted_slash_key_types_question_mark", {kShiftLeft}, kSlash, 0xBF, "?"},
                      KeyCase{"keypad_divide", {}, kKeypadDivide, 0x6F, "/"},
                      KeyCase{"tab", {}, kTab, 0x09, "\t"},
                      KeyCase{"end_has_no_text", {}, kEnd, 0x23, std::nullopt},
                      KeyCase{"page_down_has_no_text", {}, kPageDown, 0x22, std::nullopt},
                      KeyCase{"backspace", {}, kBackspace, 0x08, "\b"},
                      KeyCase{"left_ctrl", {}, kCtrlLeft, 0xA2, std::nullopt},
                      KeyCase{"right_ctrl", {}, kCtrlRight, 0xA3, std::nullopt},
                      KeyCase{"left_alt", {}, kAltLeft, 0xA4, std::nullopt},
                      KeyCase{"right_alt", {}, kAltRight, 0xA5, std::nullopt},
                      KeyCase{"left_win", {}, kSuperLeft, 0x5B, std::nullopt},
                      KeyCase{"right_win", {}, kSuperRight, 0x5C, std::nullopt},
                      KeyCase{"caps_lock", {}, kCapsLock, 0x14, std::nullopt},
                      KeyCase{"ctrl_v_gives_the_control_character", {kCtrlLeft}, kV, 0x56, "\x16"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(InputHookTest, ReleasesArriveAsKeyReleases) {
  const std::size_t from = hook.mark();
  driver.tap(kA);
  const auto release =
      hook.wait_for([](const InputEvent& e) { return e.kind == InputEventKind::KeyRelease; }, from);
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->key, 0x41);
  EXPECT_FALSE(release->text.has_value());
}

TEST_F(InputHookTest, AutoRepeatedPressesEachCount) {
  driver.set_auto_repeat(50, 20);
  const std::size_t from = hook.mark();
  driver.key(kA, true);
  // Held: the server repeats the press until the key is released.
  const auto count_presses = [&] {
    int presses = 0;
    for (const InputEvent& e : hook.events_since(from)) {
      presses += e.kind == InputEventKind::KeyPress && e.key == 0x41 && e.text == "a" ? 1 : 0;
    }
    return presses;
  };
  const bool repeated = testing::eventually([&] { return count_presses() >= 3; });
  driver.key(kA, false);
  driver.set_auto_repeat(660, 40);
  ASSERT_TRUE(repeated) << "presses seen: " << count_presses();
  ASSERT_TRUE(hook.wait_for(
      [](const InputEvent& e) { return e.kind == InputEventKind::KeyRelease; }, from));
  int releases = 0;
  std::string sequence;
  for (const InputEvent& e : hook.events_since(from)) {
    releases += e.kind == InputEventKind::KeyRelease ? 1 : 0;
    sequence += e.kind == InputEventKind::KeyRelease ? "R"
                : e.kind == InputEventKind::KeyPress ? "P"
                                                     : "M";
  }
  EXPECT_EQ(releases, 1) << sequence;
}

TEST_F(InputHookTest, CapsLockMakesCapitals) {
  driver.lock_modifier(XDriver::kCapsLockMask, true);
  const auto event = press(kA);
  driver.lock_modifier(XDriver::kCapsLockMask, false);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->text, "A");
  EXPECT_EQ(press(kA).value_or(InputEvent{}).text, "a");
}

TEST_F(InputHookTest, KeypadFollowsNumLockAsWindowsDoes) {
  driver.lock_modifier(XDriver::kNumLockMask, false);
  EXPECT_EQ(press(kKeypad1).value_or(InputEvent{}).key, 0x23);  // End
  EXPECT_EQ(press(kKeypad3).value_or(InputEvent{}).key, 0x22);  // Page Down
  driver.lock_modifier(XDriver::kNumLockMask, true);
  const auto digit = press(kKeypad1);
  driver.lock_modifier(XDriver::kNumLockMask, false);
  ASSERT_TRUE(digit.has_value());
  EXPECT_EQ(digit->key, 0x61);  // VK_NUMPAD1
  EXPECT_EQ(digit->text, "1");
}

TEST_F(InputHookTest, PointerMotionButtonsAndWheelAreMouseEvents) {
  const std::size_t from = hook.mark();
  driver.motion(10, 20);
  driver.motion(30, 40);
  driver.button(1, true);
  driver.button(1, false);
  driver.button(4, true);  // wheel up
  driver.button(4, false);
  driver.button(6, true);  // wheel left
  driver.button(6, false);
  // Eight at least: the server may split a motion into more than one event.
  const auto events = hook.wait_for_count(8, from);
  ASSERT_GE(events.size(), 8U);
  for (const InputEvent& e : events) {
    EXPECT_EQ(e.kind, InputEventKind::Mouse);
    EXPECT_EQ(e.key, 0);
    EXPECT_FALSE(e.text.has_value());
  }
}

// Layout changes affect the whole server; each test puts the plain US layout back.
class LayoutTest : public InputHookTest {
 protected:
  void TearDown() override {
    driver.lock_group(0);
    testing::run_command({"setxkbmap", "-layout", "us"});
  }
};

TEST_F(LayoutTest, SecondGroupGivesItsTextAfterTheKeymapChanges) {
  ASSERT_EQ(testing::run_command({"setxkbmap", "-layout", "us,ru"}).first, 0);
  driver.lock_group(1);
  // The hook read the keymap when it began; it must pick up the new one by itself.
  std::optional<InputEvent> event;
  ASSERT_TRUE(testing::eventually([&] {
    event = press(kA);
    return event && event->text == "ф";
  })) << "last text: "
      << (event && event->text ? *event->text : "(none)");
  EXPECT_EQ(event->key, 0x41);  // still the A position
  EXPECT_EQ(press(kA, {kShiftLeft}).value_or(InputEvent{}).text, "Ф");
  driver.lock_group(0);
  ASSERT_TRUE(testing::eventually([&] { return press(kA).value_or(InputEvent{}).text == "a"; }));
}

// The first key after a layout change is already named by the new layout, and a group switch
// counts from the very next key.
TEST_F(LayoutTest, KeysFollowTheLayoutFromTheFirstKeyAfterAChange) {
  struct Step {
    const char* setxkbmap;  // nullptr: lock the group instead
    unsigned group;
    unsigned keycode;
    std::uint16_t virtual_key;
    const char* text;
  };
  const Step steps[] = {
      {"de", 0, kY, 'Z', "z"},    {"fr", 0, kQ, 'A', "a"},         {"fr", 0, kSlash, 0xDF, "!"},
      {"us", 0, kY, 'Y', "y"},    {"de,ru", 0, kSlash, 0xBD, "-"}, {nullptr, 1, kSlash, 0xBF, "."},
      {nullptr, 1, kA, 'A', "ф"}, {nullptr, 0, kY, 'Z', "z"},
  };
  for (const Step& step : steps) {
    if (step.setxkbmap != nullptr) {
      ASSERT_EQ(testing::run_command({"setxkbmap", "-layout", step.setxkbmap}).first, 0);
    }
    driver.lock_group(step.group);
    const auto event = press(step.keycode);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->key, step.virtual_key) << (step.setxkbmap ? step.setxkbmap : "group switch");
    EXPECT_EQ(event->text, step.text);
  }
}

TEST_F(LayoutTest, DeadKeyHasNoTextAndLeavesTheNextKeyAlone) {
  ASSERT_EQ(testing::run_command({"setxkbmap", "-layout", "us", "-variant", "intl"}).first, 0);
  // us(intl) makes the apostrophe key a dead acute accent.
  ASSERT_TRUE(testing::eventually([&] {
    const auto event = press(kApostrophe);
    return event && !event->text.has_value();
  }));
  const auto dead = press(kApostrophe);
  ASSERT_TRUE(dead.has_value());
  EXPECT_EQ(dead->key, 0xDE);
  EXPECT_FALSE(dead->text.has_value());
  const auto next = press(kE);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->text, "e");
}

TEST(InputHookEnd, StopEndsListeningWithSuccess) {
  XDriver driver;
  RunningHook hook(driver);
  ASSERT_TRUE(hook.live());
  EXPECT_TRUE(hook.stop().has_value());
}

TEST(InputHookEnd, StopBeforeListenEndsItAtOnce) {
  X11InputHook hook;
  hook.stop();
  const auto outcome = hook.listen([](const InputEvent&) {});
  EXPECT_TRUE(outcome.has_value());
}

// Run on a server started without RECORD (see CMakeLists.txt).
TEST(WithoutRecord, ListenFailsWithKeyHookError) {
  XDriver driver;
  ASSERT_FALSE(driver.has_record_extension()) << "this server has RECORD; wrong ctest entry";
  X11InputHook hook;
  bool called = false;
  const auto outcome = hook.listen([&](const InputEvent&) { called = true; });
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().name, "KeyHookError");
  EXPECT_EQ(outcome.error().code, X11InputHook::kNoRecordExtension);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quillet
