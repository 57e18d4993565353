// Delays for tests: each one is recorded (and optionally reported to the test) but nothing waits.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/call_journal.hpp"
#include "platform/sleeper.hpp"

namespace quillet {

class FakeSleeper final : public Sleeper {
 public:
  using OnSleep = std::function<void(std::chrono::milliseconds)>;

  explicit FakeSleeper(std::shared_ptr<CallJournal> journal = nullptr)
      : journal_(std::move(journal)) {}

  void sleep(std::chrono::milliseconds duration) override {
    OnSleep on_sleep;
    {
      std::lock_guard guard(lock_);
      delays_.push_back(duration);
      on_sleep = on_sleep_;
    }
    if (journal_) {
      journal_->add("sleep " + std::to_string(duration.count()));
    }
    // Lets a test act "while the thread sleeps", for example type keys during a run.
    if (on_sleep) {
      on_sleep(duration);
    }
  }

  void set_on_sleep(OnSleep on_sleep) {
    std::lock_guard guard(lock_);
    on_sleep_ = std::move(on_sleep);
  }

  std::vector<std::chrono::milliseconds> delays() const {
    std::lock_guard guard(lock_);
    return delays_;
  }

  std::chrono::milliseconds total() const {
    std::lock_guard guard(lock_);
    std::chrono::milliseconds sum{0};
    for (auto delay : delays_) {
      sum += delay;
    }
    return sum;
  }

 private:
  std::shared_ptr<CallJournal> journal_;
  mutable std::mutex lock_;
  std::vector<std::chrono::milliseconds> delays_;
  OnSleep on_sleep_;
};

}  // namespace quillet
