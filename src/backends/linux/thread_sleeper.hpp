// Real delays: the calling thread sleeps.
#pragma once

#include <thread>

#include "platform/sleeper.hpp"

namespace quillet {

class ThreadSleeper final : public Sleeper {
 public:
  void sleep(std::chrono::milliseconds duration) override {
    if (duration.count() <= 0) {
      std::this_thread::yield();
      return;
    }
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace quillet
