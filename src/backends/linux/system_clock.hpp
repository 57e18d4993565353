// The real wall clock.
#pragma once

#include "platform/clock.hpp"

namespace quillet {

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now();
  }
};

}  // namespace quillet
