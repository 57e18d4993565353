#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "backends/win32/low_level_input_hook.hpp"
#include "backends/win32/send_input_key_sender.hpp"
#include "platform/virtual_keys.hpp"

namespace quillet {
namespace {

using namespace std::chrono_literals;

// The hook on a thread of its own; events are kept for the test to look at. Injected input
// reaches a low-level hook only from another thread than the hook's.
class ListeningHook {
 public:
  ListeningHook() {
    thread_ = std::thread([this] {
      thread_id_ = GetCurrentThreadId();
      result_ = hook_.listen([this](const InputEvent& event) {
        std::lock_guard guard(lock_);
        events_.push_back(event);
        changed_.notify_all();
      });
      std::lock_guard guard(lock_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  ListeningHook(const ListeningHook&) = delete;
  ListeningHook& operator=(const ListeningHook&) = delete;
  ~ListeningHook() {
    hook_.stop();
    thread_.join();
  }

  // Waits until the events hold one that matches.
  template <class Match>
  bool wait_for(Match match, std::chrono::milliseconds limit = 5s) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [&] {
      for (const InputEvent& event : events_) {
        if (match(event)) {
          return true;
        }
      }
      return false;
    });
  }

  bool wait_until_ended(std::chrono::milliseconds limit = 5s) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [&] { return ended_; });
  }

  std::vector<InputEvent> events() {
    std::lock_guard guard(lock_);
    return events_;
  }
  void clear() {
    std::lock_guard guard(lock_);
    events_.clear();
  }

  LowLevelInputHook hook_;
  tl::expected<void, HookError> result_;
  std::atomic<DWORD> thread_id_{0};

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<InputEvent> events_;
  bool ended_ = false;
  std::thread thread_;
};

bool is_key(const InputEvent& event, InputEventKind kind, std::uint16_t key) {
  return event.kind == kind && event.key == key;
}

// The hook is installed a moment after its thread starts; send until the first key is seen.
void wait_until_hooked(ListeningHook& listening, SendInputKeySender& sender) {
  const std::array<KeyStroke, 2> probe = {
      {{ScanCode::Backspace, false}, {ScanCode::Backspace, true}}};
  for (int attempt = 0; attempt < 100; ++attempt) {
    sender.send(probe);
    if (listening.wait_for(
            [](const InputEvent& e) { return is_key(e, InputEventKind::KeyRelease, vk::kBack); },
            50ms)) {
      listening.clear();
      return;
    }
  }
  FAIL() << "the hook saw none of the probing keys";
}

TEST(LowLevelInputHook, SeesTheKeySendersStrokesInOrderWithTheirKeys) {
  ListeningHook listening;
  SendInputKeySender sender;
  ASSERT_NO_FATAL_FAILURE(wait_until_hooked(listening, sender));

  const std::array<KeyStroke, 4> paste = {{{ScanCode::LeftCtrl, false},
                                           {ScanCode::V, false},
                                           {ScanCode::V, true},
                                           {ScanCode::LeftCtrl, true}}};
  sender.send(paste);
  ASSERT_TRUE(listening.wait_for(
      [](const InputEvent& e) { return e.kind == InputEventKind::KeyRelease && e.key != 'V'; }));
  const std::vector<InputEvent> events = listening.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, InputEventKind::KeyPress);
  EXPECT_TRUE(events[0].key == vk::kLControl || events[0].key == VK_CONTROL) << events[0].key;
  EXPECT_TRUE(is_key(events[1], InputEventKind::KeyPress, 'V'));
  EXPECT_TRUE(is_key(events[2], InputEventKind::KeyRelease, 'V'));
  EXPECT_EQ(events[3].kind, InputEventKind::KeyRelease);
  EXPECT_EQ(events[0].text, std::nullopt) << "Ctrl types nothing";
  EXPECT_EQ(events[2].text, std::nullopt) << "releases carry no text";
}

TEST(LowLevelInputHook, AKeyPressCarriesTheTextOfTheKey) {
  ListeningHook listening;
  SendInputKeySender sender;
  ASSERT_NO_FATAL_FAILURE(wait_until_hooked(listening, sender));

  const std::array<KeyStroke, 2> v = {{{ScanCode::V, false}, {ScanCode::V, true}}};
  sender.send(v);
  ASSERT_TRUE(listening.wait_for(
      [](const InputEvent& e) { return is_key(e, InputEventKind::KeyRelease, 'V'); }));
  const std::vector<InputEvent> events = listening.events();
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(is_key(events[0], InputEventKind::KeyPress, 'V'));
  EXPECT_EQ(events[0].text, "v");
}

TEST(LowLevelInputHook, ReportsMouseEventsWithoutAKey) {
  ListeningHook listening;
  SendInputKeySender sender;
  ASSERT_NO_FATAL_FAILURE(wait_until_hooked(listening, sender));

  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = 3;
  move.mi.dy = 4;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;
  SendInput(1, &move, sizeof move);
  ASSERT_TRUE(
      listening.wait_for([](const InputEvent& e) { return e.kind == InputEventKind::Mouse; }));
  for (const InputEvent& event : listening.events()) {
    EXPECT_EQ(event.kind, InputEventKind::Mouse);
    EXPECT_EQ(event.key, 0);
    EXPECT_EQ(event.text, std::nullopt);
  }
}

TEST(LowLevelInputHook, StopEndsTheWaitAndListenSucceeds) {
  ListeningHook listening;
  SendInputKeySender sender;
  ASSERT_NO_FATAL_FAILURE(wait_until_hooked(listening, sender));
  listening.hook_.stop();
  ASSERT_TRUE(listening.wait_until_ended());
  EXPECT_TRUE(listening.result_);
}

TEST(LowLevelInputHook, AMessageTheSystemPostsToTheThreadDoesNotEndListening) {
  ListeningHook listening;
  SendInputKeySender sender;
  ASSERT_NO_FATAL_FAILURE(wait_until_hooked(listening, sender));
  // What a keyboard layout change posts to the thread.
  ASSERT_TRUE(PostThreadMessageW(listening.thread_id_, WM_INPUTLANGCHANGEREQUEST, 0, 0x04090409));
  EXPECT_FALSE(listening.wait_until_ended(200ms));

  const std::array<KeyStroke, 2> back = {
      {{ScanCode::Backspace, false}, {ScanCode::Backspace, true}}};
  sender.send(back);
  EXPECT_TRUE(listening.wait_for(
      [](const InputEvent& e) { return is_key(e, InputEventKind::KeyRelease, vk::kBack); }));
}

TEST(LowLevelInputHook, AStopBeforeListeningEndsTheNextListenAtOnce) {
  LowLevelInputHook hook;
  hook.stop();
  int calls = 0;
  EXPECT_TRUE(hook.listen([&](const InputEvent&) { ++calls; }));
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quillet
