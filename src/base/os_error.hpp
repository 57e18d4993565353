// The error of a failed system call, and the one place that turns it into the text users and
// logs see: the system's own message, then " (os error N)".
#pragma once

#include <string>

#include "base/result.hpp"

namespace quillet {

// Thread-safe. The message is the system's: strerror's on Linux, FormatMessageW's on Windows.
std::string os_error_text(int error_number);

// errno on Linux, GetLastError() on Windows.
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

// The text for the calling thread's current error.
inline std::string last_os_error_text() {
  return last_os_error().text();
}

inline tl::unexpected<OsError> os_failure(OsError error) {
  return tl::unexpected<OsError>(error);
}

// The error as a failure of an operation whose errors are texts.
inline tl::unexpected<std::string> failure(const OsError& error) {
  return tl::unexpected<std::string>(error.text());
}

}  // namespace quillet
