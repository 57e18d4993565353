// The XTEST key sender as the input hook sees it: each stroke at its scan code's position, in
// order, with nothing left pressed; with a shared fence, handled by the hook before send()
// returns.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "backends/x11/x11_key_sender.hpp"
#include "child_process.hpp"
#include "hook_recorder.hpp"

namespace quillet {
namespace {

using testing::RunningHook;
using testing::XDriver;

struct Seen {
  InputEventKind kind;
  std::uint16_t key;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << (seen.kind == InputEventKind::KeyPress ? "press " : "release ") << seen.key;
}

std::vector<Seen> keys_of(const std::vector<InputEvent>& events) {
  std::vector<Seen> seen;
  for (const InputEvent& e : events) {
    seen.push_back({e.kind, e.key});
  }
  return seen;
}

std::vector<Seen> keys_after(RunningHook& hook, std::size_t from, std::size_t count) {
  return keys_of(hook.wait_for_count(count, from));
}

TEST(X11KeySender, PasteStrokesArriveInOrderAtTheirPositions) {
  XDriver driver;
  RunningHook hook(driver);
  ASSERT_TRUE(hook.live());
  X11KeySender sender;
  const KeyStroke paste[] = {{ScanCode::LeftCtrl, false},
                             {ScanCode::V, false},
                             {ScanCode::V, true},
                             {ScanCode::LeftCtrl, true}};
  const std::size_t from = hook.mark();
  sender.send(paste);
  const std::vector<Seen> expected = {{InputEventKind::KeyPress, 0xA2},
                                      {InputEventKind::KeyPress, 0x56},
                                      {InputEventKind::KeyRelease, 0x56},
                                      {InputEventKind::KeyRelease, 0xA2}};
  EXPECT_EQ(keys_after(hook, from, expected.size()), expected);
}

TEST(X11KeySender, EachSendIsDeliveredWithoutWaitingForTheNext) {
  XDriver driver;
  RunningHook hook(driver);
  ASSERT_TRUE(hook.live());
  X11KeySender sender;
  const KeyStroke press[] = {{ScanCode::Backspace, false}};
  const KeyStroke release[] = {{ScanCode::Backspace, true}};
  std::size_t from = hook.mark();
  sender.send(press);
  // Flushed at once: the press is there before anything else is sent.
  EXPECT_EQ(keys_after(hook, from, 1), (std::vector<Seen>{{InputEventKind::KeyPress, 0x08}}));
  from = hook.mark();
  sender.send(release);
  EXPECT_EQ(keys_after(hook, from, 1), (std::vector<Seen>{{InputEventKind::KeyRelease, 0x08}}));
}

TEST(X11KeySender, WithASharedFenceSendReturnsOnlyOnceTheHookHasHandledTheStrokes) {
  XDriver driver;
  auto fence = std::make_shared<InputFence>();
  RunningHook hook(driver, fence);
  ASSERT_TRUE(hook.live());
  // A slow hook: without the fence, send() returns while most strokes are still unread.
  hook.handle_slowly(std::chrono::milliseconds(30));
  X11KeySender sender({}, fence);
  const KeyStroke paste[] = {{ScanCode::LeftCtrl, false},
                             {ScanCode::V, false},
                             {ScanCode::V, true},
                             {ScanCode::LeftCtrl, true}};
  for (int round = 0; round < 3; ++round) {
    const std::size_t from = hook.mark();
    sender.send(paste);
    EXPECT_EQ(keys_of(hook.events_since(from)),
              (std::vector<Seen>{{InputEventKind::KeyPress, 0xA2},
                                 {InputEventKind::KeyPress, 0x56},
                                 {InputEventKind::KeyRelease, 0x56},
                                 {InputEventKind::KeyRelease, 0xA2}}))
        << "round " << round;
  }
}

TEST(X11KeySender, WithASharedFenceAPressAloneIsNotHeldWhileTheHookCatchesUp) {
  XDriver driver;
  auto fence = std::make_shared<InputFence>();
  RunningHook hook(driver, fence);
  ASSERT_TRUE(hook.live());
  // Slower than the server's autorepeat delay (660 ms by default): a send that waited for the
  // hook with Backspace down would let the server repeat it.
  hook.handle_slowly(std::chrono::milliseconds(900));
  X11KeySender sender({}, fence);
  const KeyStroke press[] = {{ScanCode::Backspace, false}};
  const KeyStroke release[] = {{ScanCode::Backspace, true}};
  const std::size_t from = hook.mark();
  sender.send(press);
  sender.send(release);
  hook.handle_slowly({});
  // Repeats would come between the press and the release.
  ASSERT_TRUE(hook.wait_for(
      [](const InputEvent& e) { return e.kind == InputEventKind::KeyRelease && e.key == 0x08; },
      from));
  EXPECT_EQ(
      keys_of(hook.events_since(from)),
      (std::vector<Seen>{{InputEventKind::KeyPress, 0x08}, {InputEventKind::KeyRelease, 0x08}}));
}

constexpr unsigned long kKeysymV = 0x76;
constexpr unsigned kVPosition = 55;
const KeyStroke kPaste[] = {{ScanCode::LeftCtrl, false},
                            {ScanCode::V, false},
                            {ScanCode::V, true},
                            {ScanCode::LeftCtrl, true}};

struct LayoutCase {
  const char* name;
  std::vector<std::string> setxkbmap;
  unsigned group;
  bool needs_spare_key;  // no key types "v" in the active group
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

// Layout changes affect the whole server; each test puts the plain US layout back.
class PasteUnderLayout : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void TearDown() override {
    driver.lock_group(0);
    testing::run_command({"setxkbmap", "-layout", "us"});
  }
  XDriver driver;
};

// Ctrl with a key that types "v" in the active group is what applications take as paste; the
// hook's text for it is the control character of "v".
TEST_P(PasteUnderLayout, TheVIsAKeyThatTypesV) {
  const LayoutCase& c = GetParam();
  std::vector<std::string> command{"setxkbmap"};
  command.insert(command.end(), c.setxkbmap.begin(), c.setxkbmap.end());
  ASSERT_EQ(testing::run_command(command).first, 0);
  driver.lock_group(c.group);
  const std::vector<unsigned> v_keys_before = driver.keycodes_with(kKeysymV);
  {
    RunningHook hook(driver);
    ASSERT_TRUE(hook.live());
    X11KeySender sender({}, {}, std::chrono::minutes(1));
    const std::size_t from = hook.mark();
    sender.send(kPaste);
    const auto events = hook.wait_for_count(4, from);
    ASSERT_EQ(events.size(), 4U);
    EXPECT_EQ(events[0].key, 0xA2);
    EXPECT_EQ(events[1].kind, InputEventKind::KeyPress);
    EXPECT_EQ(events[1].text, "\x16");
    EXPECT_EQ(events[2].kind, InputEventKind::KeyRelease);
    EXPECT_EQ(events[2].key, events[1].key);
    EXPECT_EQ(events[3].key, 0xA2);
    const std::vector<unsigned> v_keys = driver.keycodes_with(kKeysymV);
    if (c.needs_spare_key) {
      ASSERT_EQ(v_keys.size(), v_keys_before.size() + 1) << "no spare keycode was bound";
      // Another paste while it is bound uses it again rather than taking a second one.
      sender.send(kPaste);
      EXPECT_EQ(driver.keycodes_with(kKeysymV), v_keys);
    } else {
      EXPECT_EQ(v_keys, v_keys_before) << "the keymap was changed needlessly";
    }
  }
  // The sender is gone: whatever it bound is given back.
  EXPECT_EQ(driver.keycodes_with(kKeysymV), v_keys_before);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PasteUnderLayout,
    ::testing::Values(
        LayoutCase{"us", {"-layout", "us"}, 0, false},
        LayoutCase{"de", {"-layout", "de"}, 0, false},
        LayoutCase{"fr", {"-layout", "fr"}, 0, false},
        LayoutCase{"dvorak_has_v_elsewhere", {"-layout", "us", "-variant", "dvorak"}, 0, false},
        LayoutCase{"ru_alone", {"-layout", "ru"}, 0, true},
        LayoutCase{"us_ru_with_us_active", {"-layout", "us,ru"}, 0, false},
        LayoutCase{"us_ru_with_ru_active", {"-layout", "us,ru"}, 1, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PasteUnderLayout, UnderUsTheVIsTheVPosition) {
  // The position's virtual key: the same stroke as before layouts were looked at.
  RunningHook hook(driver);
  ASSERT_TRUE(hook.live());
  X11KeySender sender;
  const std::size_t from = hook.mark();
  sender.send(kPaste);
  EXPECT_EQ(keys_after(hook, from, 4), (std::vector<Seen>{{InputEventKind::KeyPress, 0xA2},
                                                          {InputEventKind::KeyPress, 0x56},
                                                          {InputEventKind::KeyRelease, 0x56},
                                                          {InputEventKind::KeyRelease, 0xA2}}));
  EXPECT_EQ(driver.keycodes_with(kKeysymV), (std::vector<unsigned>{kVPosition}));
}

TEST_F(PasteUnderLayout, TheSpareKeyIsGivenBackAfterItsHold) {
  ASSERT_EQ(testing::run_command({"setxkbmap", "-layout", "ru"}).first, 0);
  ASSERT_TRUE(driver.keycodes_with(kKeysymV).empty());
  X11KeySender sender({}, {}, std::chrono::milliseconds(200));
  sender.send(kPaste);
  EXPECT_EQ(driver.keycodes_with(kKeysymV).size(), 1U);
  // While the sender lives on: the mapping goes back by itself.
  EXPECT_TRUE(testing::eventually([&] { return driver.keycodes_with(kKeysymV).empty(); }));
  // And a later paste binds it again.
  sender.send(kPaste);
  EXPECT_EQ(driver.keycodes_with(kKeysymV).size(), 1U);
}

}  // namespace
}  // namespace quillet
