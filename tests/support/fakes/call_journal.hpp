// One timeline shared by several fakes, so a test can check the order of their calls across
// services (a sleep, then a keystroke, then a clipboard change...). Safe from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace quillet {

class CallJournal {
 public:
  void add(std::string entry) {
    std::lock_guard guard(lock_);
    entries_.push_back(std::move(entry));
  }

  std::vector<std::string> entries() const {
    std::lock_guard guard(lock_);
    return entries_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> entries_;
};

}  // namespace quillet
