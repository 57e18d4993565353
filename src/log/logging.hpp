// The process-wide logging facade. Every line of the program, from any thread, goes through it.
// Calls never fail towards the caller.
#pragma once

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "platform/app.hpp"

namespace quillet::log {

enum class Level { Error, Warn, Info, Debug, Trace };

// Targets of the program's own records, one per source module.
inline constexpr std::string_view kTargetApp = "app_lib";
inline constexpr std::string_view kTargetKeyboard = "app_lib::keyboard";
inline constexpr std::string_view kTargetCommands = "app_lib::commands";
inline constexpr std::string_view kTargetIo = "app_lib::io";
inline constexpr std::string_view kTargetTray = "app_lib::tray";

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
};

// Opens the log file ("Quillet.log" in "logs" under the local application-data folder and the
// identifier, created with its parents) and sends every later record to it as well as to
// standard output, timed by the handle's clock. Before this, records go to standard output only.
// Fails with the system's error text when the folder or the file cannot be had. The file's start
// rule waits for apply_log_start_rule: a launch that only hands over to the running copy must
// leave that copy's file in place.
Status start_logging(const App& app);

// The copy that goes on running: a log file at the size limit or past it is begun afresh. Fails
// with the file's path and the system's error text; without a file it does nothing.
Status apply_log_start_rule();

// Where start_logging puts the file for this handle.
Result<std::filesystem::path> log_file_path(const App& app);

// Tests: back to standard output only and the system clock.
void stop_logging_for_tests();

// Writes one record to every output.
void write(Level level, std::string_view target, std::string_view message) noexcept;

// Tests: while set, every record is also handed to the observer (on the logging thread).
using Observer = std::function<void(const Record&)>;
void set_observer(Observer observer);

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  write(Level::Error, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  write(Level::Warn, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  write(Level::Info, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  write(Level::Debug, target, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) noexcept {
  write(Level::Trace, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace quillet::log
