// A clock that stands where the test puts it and moves only when told.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.hpp"

namespace quillet {

class FakeClock final : public Clock {
 public:
  using time_point = std::chrono::system_clock::time_point;

  explicit FakeClock(time_point start = time_point{}) : nanos_(to_nanos(start)) {}

  time_point now() const override {
    return time_point{std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::nanoseconds(nanos_.load()))};
  }

  void set(time_point at) { nanos_.store(to_nanos(at)); }
  void advance(std::chrono::nanoseconds by) { nanos_.fetch_add(by.count()); }

  // A point given as nanoseconds since 1970 (negative before).
  static time_point at_unix_nanos(std::int64_t nanos) {
    return time_point{std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::nanoseconds(nanos))};
  }

 private:
  static std::int64_t to_nanos(time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  }

  std::atomic<std::int64_t> nanos_;
};

}  // namespace quillet
