// Collects every log record while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "lib/logging.hpp"

namespace quillet::testing {

class LogCapture {
 public:
  LogCapture() {
    log::set_observer([this](const log::Record& record) {
      std::lock_guard guard(lock_);
      lines_.push_back(std::string(record.target) + " " + std::string(record.message));
    });
  }
  ~LogCapture() { log::set_observer(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // "<target> <message>" for each record, in order.
  std::vector<std::string> lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

}  // namespace quillet::testing
