// An input hook for tests. listen() blocks like the real one and delivers, on the listening
// thread, the events a test queues with emit(); it returns when stop() is called, or at once
// with the failure set by fail_with().
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/input_hook.hpp"

namespace quillet {

class FakeInputHook final : public InputHook {
 public:
  tl::expected<void, HookError> listen(Callback callback) override {
    std::unique_lock guard(lock_);
    ++listen_calls_;
    if (failure_) {
      changed_.notify_all();
      return tl::unexpected(*failure_);
    }
    changed_.notify_all();
    while (true) {
      changed_.wait(guard, [this] { return stopped_ || !queue_.empty(); });
      if (stopped_) {
        break;
      }
      InputEvent event = std::move(queue_.front());
      queue_.pop_front();
      delivering_ = true;
      guard.unlock();
      callback(event);
      guard.lock();
      delivering_ = false;
      changed_.notify_all();
    }
    return {};
  }

  void stop() override {
    std::lock_guard guard(lock_);
    stopped_ = true;
    changed_.notify_all();
  }

  // The next listen() fails at once with this error and delivers nothing.
  void fail_with(HookError error) {
    std::lock_guard guard(lock_);
    failure_ = std::move(error);
  }

  // Queues an event for the listening thread (also before listen() has begun).
  void emit(InputEvent event) {
    std::lock_guard guard(lock_);
    queue_.push_back(std::move(event));
    changed_.notify_all();
  }

  // True once listen() has been called this many times (and, unless it failed, is waiting).
  bool wait_for_listen_calls(int calls, std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [&] { return listen_calls_ >= calls; });
  }

  // True once every queued event has been delivered and its callback has returned.
  bool wait_until_idle(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [this] { return queue_.empty() && !delivering_; });
  }

  int listen_calls() const {
    std::lock_guard guard(lock_);
    return listen_calls_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<InputEvent> queue_;
  std::optional<HookError> failure_;
  int listen_calls_ = 0;
  bool delivering_ = false;
  bool stopped_ = false;
};

}  // namespace quillet
