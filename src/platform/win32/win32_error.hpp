// The text of a failed Win32 call: the system's own message, then " (os error N)".
#pragma once

#include <string>

namespace quillet {

std::string win32_error_text(unsigned long code);

// The text for the calling thread's GetLastError().
std::string last_win32_error_text();

}  // namespace quillet
