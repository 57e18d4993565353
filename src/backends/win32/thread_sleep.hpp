// Real delays on Windows: Sleep, where a zero wait gives up the rest of the time slice.
#pragma once

#include "platform/sleeper.hpp"

namespace quillet {

class ThreadSleep final : public Sleeper {
 public:
  void sleep(std::chrono::milliseconds duration) override;
};

}  // namespace quillet
