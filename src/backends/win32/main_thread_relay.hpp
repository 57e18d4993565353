// Runs calls on the thread that made the relay, from any thread, one at a time: each caller
// waits until its call has run there. The call is a message to a message-only window of that
// thread, so it runs when the thread reads its messages: in its message loop, or in a modal
// one such as a file dialog's.
#pragma once

#include <functional>
#include <memory>

#include "base/result.hpp"

namespace quillet {

class MainThreadRelay {
 public:
  // Made on the thread that is to run the calls; the system's error when its window cannot be.
  static Result<std::unique_ptr<MainThreadRelay>> create();
  ~MainThreadRelay();
  MainThreadRelay(const MainThreadRelay&) = delete;
  MainThreadRelay& operator=(const MainThreadRelay&) = delete;

  // Returns once `call` has run on the relay's thread; runs it at once when called there.
  void run(const std::function<void()>& call) const;

 private:
  explicit MainThreadRelay(void* window) : window_(window) {}
  void* window_;
};

}  // namespace quillet
