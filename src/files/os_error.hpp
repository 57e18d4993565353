// The error of a failed system call, and the one place that turns it into the text users and
// logs see: the system's own message, then " (os error N)".
#pragma once

#include <string>
#include <tl/expected.hpp>

namespace quillet {

// Thread-safe. The message is the system's: strerror's on POSIX, FormatMessageW's on Windows.
std::string os_error_text(int error_number);

namespace files {

// errno on POSIX, GetLastError() on Windows.
struct OsError {
  int code = 0;

  std::string text() const { return os_error_text(code); }
  // No such file or folder, also when a folder on the way is missing or is not a folder.
  bool is_missing() const;
  // Something of that name is there already.
  bool already_exists() const;

  bool operator==(const OsError&) const = default;
};

// The calling thread's current error.
OsError last_os_error();

template <class T>
using FileResult = tl::expected<T, OsError>;
using FileStatus = tl::expected<void, OsError>;

inline tl::unexpected<OsError> os_failure(OsError error) {
  return tl::unexpected<OsError>(error);
}

}  // namespace files

// The text for the calling thread's current error.
inline std::string last_os_error_text() {
  return files::last_os_error().text();
}

// The error as a failure of an operation whose errors are texts (platform/result.hpp).
inline tl::unexpected<std::string> failure(const files::OsError& error) {
  return tl::unexpected<std::string>(error.text());
}

}  // namespace quillet
