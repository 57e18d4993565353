// Main thread only. One running copy of the program per user: the first launch holds the
// instance, and each later one hands its working folder and arguments over to it and ends.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "platform/hand_over.hpp"

namespace quillet {

// What the first copy holds for as long as it runs.
class SingleInstance {
 public:
  using Listener = std::function<void(const HandOver&)>;

  virtual ~SingleInstance() = default;

  // From now on every later launch reaches the listener, on the main thread from its event loop;
  // one that came before waits and is heard then.
  virtual void on_hand_over(Listener listener) = 0;
};

// Another copy runs and has this launch's hand-over; this one ends.
struct HandedOver {};

using InstanceRole = std::variant<std::unique_ptr<SingleInstance>, HandedOver>;

}  // namespace quillet
