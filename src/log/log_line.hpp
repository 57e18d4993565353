// The layout of one log line: "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message" and a line feed,
// the time in UTC.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "log/logging.hpp"

namespace quillet::log {

std::string_view level_word(Level level);

// Appends the whole line, line feed included, to out.
void append_log_line(std::chrono::system_clock::time_point at, Level level, std::string_view target,
                     std::string_view message, std::string& out);

}  // namespace quillet::log
