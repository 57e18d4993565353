#include "lib/logging.hpp"

#include <cstdio>
#include <mutex>

namespace quillet::log {
namespace {

std::mutex observer_lock;
Observer current_observer;

constexpr std::string_view level_word(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "INFO";
}

}  // namespace

void write(Level level, std::string_view target, std::string_view message) noexcept {
  try {
    std::string line = fmt::format("[{}][{}] {}\n", target, level_word(level), message);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::lock_guard guard(observer_lock);
    if (current_observer) {
      current_observer(Record{level, target, message});
    }
  } catch (...) {
    // Logging never fails towards its caller.
  }
}

void set_observer(Observer observer) {
  std::lock_guard guard(observer_lock);
  current_observer = std::move(observer);
}

}  // namespace quillet::log
