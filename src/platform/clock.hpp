// Any thread.
// Wall-clock time. Behind an interface so tests can stand at any instant, also before 1970.
#pragma once

#include <chrono>

namespace quillet {

class Clock {
 public:
  virtual ~Clock() = default;

  // UTC, finer than a millisecond.
  virtual std::chrono::system_clock::time_point now() const = 0;
};

}  // namespace quillet
