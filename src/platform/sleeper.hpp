// Any thread: it blocks only its caller.
// Fixed delays of the expansion run. Behind an interface so tests see each delay without waiting.
#pragma once

#include <chrono>

namespace quillet {

class Sleeper {
 public:
  virtual ~Sleeper() = default;

  // Blocks the calling thread for the duration (zero yields).
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace quillet
