// Real delays on Windows, as precise as the expansion run's few-millisecond waits need. Sleep
// alone rounds every wait up to the system timer's tick, 15.6 ms unless some program has asked for
// a finer one, which would make each 5 ms wait between Backspaces last three times as long.
#pragma once

#include "platform/sleeper.hpp"

namespace quillet {

class ThreadSleep final : public Sleeper {
 public:
  enum class Method {
    // A high-resolution waitable timer (Windows 10 1803 and later): precise for this wait alone.
    HighResolutionTimer,
    // Sleep with the system timer set to 1 ms for as long as the wait lasts.
    FinerSystemTimer,
  };

  ThreadSleep();

  // A zero wait gives up the rest of the time slice.
  void sleep(std::chrono::milliseconds duration) override;

  Method method() const { return method_; }

 private:
  Method method_;
};

}  // namespace quillet
