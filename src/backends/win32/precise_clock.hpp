// The wall clock on Windows, to a tenth of a microsecond.
#pragma once

#include "platform/clock.hpp"

namespace quillet {

class PreciseClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override;
};

}  // namespace quillet
