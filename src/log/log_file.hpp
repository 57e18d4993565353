// The size-limited log file. It is kept open for appending; a line that would take a non-empty
// file past the limit first renews it (delete, start afresh). A line that cannot be written stays
// pending and goes out with the next successful write.
//
// It promises less than the program's other files, on purpose: lines are appended through the
// file layer and never flushed to disk, so a crash or a power cut may lose the last lines (never
// earlier ones), and a renewal drops the old lines at once. A log is not worth a disk flush per
// line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "files/file_handle.hpp"

namespace quillet::log {

inline constexpr std::uint64_t kMaxLogFileBytes = 40000;

class LogFile {
 public:
  // Opens (creating) the file and applies the start rule: a file already at the limit or past it
  // is renewed. Fails with the system's error text.
  static Result<LogFile> open(std::filesystem::path path);

  // Opens (creating) the file without the start rule, for a process that may only hand over to
  // the running copy: renewing would delete the file that copy goes on writing to.
  static Result<LogFile> open_without_renewal(std::filesystem::path path);

  // The start rule: renews the file when it holds the limit or more.
  Status apply_start_rule();

  LogFile(LogFile&& other) noexcept = default;
  LogFile& operator=(LogFile&& other) noexcept = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile() = default;

  // Adds the line to the pending bytes and writes them all. On failure they stay pending.
  Status append(std::string_view line);

  // Bytes the file is taken to hold: its length at opening plus every byte written since.
  std::uint64_t size_counter() const { return size_counter_; }
  std::size_t pending_bytes() const { return pending_.size(); }

 private:
  explicit LogFile(std::filesystem::path path) : path_(std::move(path)) {}
  Status open_file();
  Status renew();

  std::filesystem::path path_;
  files::FileHandle file_;
  std::uint64_t size_counter_ = 0;
  std::string pending_;
};

}  // namespace quillet::log
