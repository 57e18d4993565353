// Collects every log record written while it lives, for tests that check log lines.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "log/logging.hpp"

namespace quillet::testing {

struct LoggedLine {
  log::Level level;
  std::string target;
  std::string message;
  bool operator==(const LoggedLine&) const = default;
};

class LogCapture {
 public:
  LogCapture() {
    log::set_observer([this](const log::Record& record) {
      std::lock_guard lock(mutex_);
      lines_.push_back({record.level, std::string(record.target), std::string(record.message)});
    });
  }
  ~LogCapture() { log::set_observer(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LoggedLine> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // "<target> <message>" for each record, in order.
  std::vector<std::string> target_messages() const {
    std::vector<std::string> texts;
    for (const LoggedLine& line : lines()) {
      texts.push_back(line.target + " " + line.message);
    }
    return texts;
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const LoggedLine& line : lines()) {
      texts.push_back(line.message);
    }
    return texts;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedLine> lines_;
};

}  // namespace quillet::testing
