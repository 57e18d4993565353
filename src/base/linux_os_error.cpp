// System error texts on Linux: strerror's message and errno.
#include "base/os_error.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace quillet {

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", message, error_number);
}

bool OsError::is_missing() const {
  return code == ENOENT || code == ENOTDIR;
}

bool OsError::already_exists() const {
  return code == EEXIST;
}

OsError last_os_error() {
  return OsError{errno};
}

}  // namespace quillet
