// The text of a failed file operation: the system's message, then " (os error N)".
#pragma once

#include <string>

namespace quillet {

std::string os_error_text(int error_number);

// The text for the calling thread's current errno.
std::string last_os_error_text();

}  // namespace quillet
