// A running X11 input hook for tests: listens on its own thread, records every event, and waits
// for events with deadlines. It can share a fence with a key sender and handle each event
// slowly, as a loaded machine would.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/x11/x11_input_hook.hpp"
#include "x_driver.hpp"

namespace quillet::testing {

inline constexpr unsigned kShiftLeftKeycode = 50;

class RunningHook {
 public:
  explicit RunningHook(XDriver& driver, std::shared_ptr<InputFence> fence = {})
      : hook_(std::string(), std::move(fence)) {
    thread_ = std::thread([this] {
      outcome_ = hook_.listen([this](const InputEvent& event) {
        std::this_thread::sleep_for(std::chrono::milliseconds(per_event_ms_.load()));
        std::lock_guard guard(lock_);
        events_.push_back(event);
        changed_.notify_all();
      });
    });
    // The context is live once an injected key comes back; Shift is harmless to inject.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!live_ && std::chrono::steady_clock::now() < deadline) {
      driver.tap(kShiftLeftKeycode);
      live_ = wait_for([](const InputEvent& e) { return e.kind == InputEventKind::KeyPress; }, 0,
                       std::chrono::milliseconds(100))
                  .has_value();
    }
    // Tests start after the release of the tap that showed the context live.
    std::size_t press_at = 0;
    {
      std::lock_guard guard(lock_);
      while (press_at < events_.size() && events_[press_at].kind != InputEventKind::KeyPress) {
        ++press_at;
      }
    }
    wait_for([](const InputEvent& e) { return e.kind == InputEventKind::KeyRelease; }, press_at);
  }

  ~RunningHook() { stop(); }

  bool live() const { return live_; }

  // From now on each event is handled only after this long.
  void handle_slowly(std::chrono::milliseconds per_event) { per_event_ms_ = per_event.count(); }

  tl::expected<void, HookError> stop() {
    if (thread_.joinable()) {
      hook_.stop();
      thread_.join();
    }
    return outcome_;
  }

  std::size_t mark() {
    std::lock_guard guard(lock_);
    return events_.size();
  }

  // The first event from index `from` on that matches.
  std::optional<InputEvent> wait_for(const std::function<bool(const InputEvent&)>& match,
                                     std::size_t from,
                                     std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock guard(lock_);
    std::optional<InputEvent> found;
    changed_.wait_for(guard, limit, [&] {
      for (std::size_t i = from; i < events_.size(); ++i) {
        if (match(events_[i])) {
          found = events_[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // Waits until at least `count` events arrived from index `from` on; those events.
  std::vector<InputEvent> wait_for_count(
      std::size_t count, std::size_t from,
      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, limit, [&] { return events_.size() >= from + count; });
    return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
  }

  std::vector<InputEvent> events_since(std::size_t from) {
    std::lock_guard guard(lock_);
    return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
  }

 private:
  X11InputHook hook_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<InputEvent> events_;
  tl::expected<void, HookError> outcome_;
  std::thread thread_;
  bool live_ = false;
  std::atomic<std::chrono::milliseconds::rep> per_event_ms_{0};
};

}  // namespace quillet::testing
