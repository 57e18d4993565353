// The fence between the key sender and the input hook: a wait ends when the hook has read the
// sender's marker, never on another client's marker, and never hangs without a listening hook.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backends/x11/input_fence.hpp"

namespace quillet {
namespace {

using std::chrono::milliseconds;

constexpr InputFence::ClientBase kSender = 0x00a00000;
constexpr InputFence::ClientBase kOtherProgram = 0x00c00000;
// Long enough that a wait ending early is a fault, short enough for a wait meant to run out.
constexpr milliseconds kShortLimit{50};
constexpr milliseconds kLongLimit{10000};

TEST(InputFence, WithoutAListeningHookAWaitEndsUnseen) {
  InputFence fence;
  const auto marker = fence.marker_sent(kSender);
  EXPECT_FALSE(fence.wait_for_marker(kSender, marker, kLongLimit));

  fence.hook_started();
  fence.hook_stopped();
  EXPECT_FALSE(fence.wait_for_marker(kSender, fence.marker_sent(kSender), kLongLimit));
}

TEST(InputFence, AWaitEndsWhenTheHookReadsTheSendersMarker) {
  InputFence fence;
  fence.hook_started();
  const auto marker = fence.marker_sent(kSender);
  std::thread hook([&fence] {
    std::this_thread::sleep_for(milliseconds(20));
    fence.marker_seen(kOtherProgram);
    fence.marker_seen(kSender);
  });
  EXPECT_TRUE(fence.wait_for_marker(kSender, marker, kLongLimit));
  hook.join();
}

TEST(InputFence, AnotherClientsMarkerOrAnEarlierOneDoesNotEndTheWait) {
  InputFence fence;
  fence.hook_started();
  fence.marker_sent(kSender);
  const auto second = fence.marker_sent(kSender);
  fence.marker_seen(kOtherProgram);
  fence.marker_seen(kSender);
  EXPECT_FALSE(fence.wait_for_marker(kSender, second, kShortLimit));
  fence.marker_seen(kSender);
  EXPECT_TRUE(fence.wait_for_marker(kSender, second, kShortLimit));
}

TEST(InputFence, AHookThatStopsEndsTheWait) {
  InputFence fence;
  fence.hook_started();
  const auto marker = fence.marker_sent(kSender);
  std::thread hook([&fence] {
    std::this_thread::sleep_for(milliseconds(20));
    fence.hook_stopped();
  });
  EXPECT_FALSE(fence.wait_for_marker(kSender, marker, kLongLimit));
  hook.join();
}

TEST(InputFence, MarkersSentBeforeTheHookStartedCountAsSeenAndNeverRunAhead) {
  InputFence fence;
  fence.marker_sent(kSender);
  const auto before_start = fence.marker_sent(kSender);
  fence.hook_started();
  EXPECT_TRUE(fence.wait_for_marker(kSender, before_start, kShortLimit));

  // The hook reads the marker sent just before it started: the next wait still needs its own.
  fence.marker_seen(kSender);
  const auto next = fence.marker_sent(kSender);
  fence.marker_seen(kOtherProgram);
  EXPECT_FALSE(fence.wait_for_marker(kSender, next, kShortLimit));
  fence.marker_seen(kSender);
  EXPECT_TRUE(fence.wait_for_marker(kSender, next, kShortLimit));
}

TEST(InputFence, AForgottenClientStartsAgainFromItsFirstMarker) {
  InputFence fence;
  fence.hook_started();
  fence.marker_sent(kSender);
  fence.marker_seen(kSender);
  fence.forget(kSender);
  // A new connection with the same id base: its first marker is not the old one.
  const auto first = fence.marker_sent(kSender);
  EXPECT_EQ(first, 1U);
  EXPECT_FALSE(fence.wait_for_marker(kSender, first, kShortLimit));
  fence.marker_seen(kSender);
  EXPECT_TRUE(fence.wait_for_marker(kSender, first, kShortLimit));
}

}  // namespace
}  // namespace quillet
