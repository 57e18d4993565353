#include "log/log_line.hpp"

#include <fmt/format.h>

#include <iterator>

namespace quillet::log {

std::string_view level_word(Level level) {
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

void append_log_line(std::chrono::system_clock::time_point at, Level level, std::string_view target,
                     std::string_view message, std::string& out) {
  using namespace std::chrono;
  // floor, not truncation: a time before 1970 still falls into the right second and day.
  const auto seconds = floor<std::chrono::seconds>(at);
  const auto day = floor<days>(seconds);
  const year_month_day date{day};
  const hh_mm_ss time{seconds - day};
  fmt::format_to(std::back_inserter(out), "[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}\n",
                 static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                 static_cast<unsigned>(date.day()), time.hours().count(), time.minutes().count(),
                 time.seconds().count(), target, level_word(level), message);
}

}  // namespace quillet::log
