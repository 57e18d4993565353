// The XTEST key sender as the input hook sees it: each stroke at its scan code's position, in
// order, with nothing left pressed; with a shared fence, handled by the hook before send()
// returns.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "hook_recorder.hpp"
#include "platform/x11/x11_key_sender.hpp"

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

}  // namespace
}  // namespace quillet
