// The XTEST key sender as the input hook sees it: each stroke at its scan code's position, in
// order, with nothing left pressed; with a shared fence, handled by the hook before send()
// returns.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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

std::vector<Seen> keys_after(RunningHook& hook, std::size_t from, std::size_t count) {
  std::vector<Seen> seen;
  for (const InputEvent& e : hook.wait_for_count(count, from)) {
    seen.push_back({e.kind, e.key});
  }
  return seen;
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
  // A slow hook: without the fence, send() returns while most strokes are still unread.
  RunningHook hook(driver, fence, std::chrono::milliseconds(30));
  ASSERT_TRUE(hook.live());
  X11KeySender sender({}, fence);
  const KeyStroke paste[] = {{ScanCode::LeftCtrl, false},
                             {ScanCode::V, false},
                             {ScanCode::V, true},
                             {ScanCode::LeftCtrl, true}};
  for (int round = 0; round < 3; ++round) {
    const std::size_t from = hook.mark();
    sender.send(paste);
    std::vector<Seen> seen;
    for (const InputEvent& e : hook.events_since(from)) {
      seen.push_back({e.kind, e.key});
    }
    EXPECT_EQ(seen, (std::vector<Seen>{{InputEventKind::KeyPress, 0xA2},
                                       {InputEventKind::KeyPress, 0x56},
                                       {InputEventKind::KeyRelease, 0x56},
                                       {InputEventKind::KeyRelease, 0xA2}}))
        << "round " << round;
  }
}

}  // namespace
}  // namespace quillet
