// Names the calling thread for the system's tools (debuggers, process viewers, crash reports).
#pragma once

#include <string_view>

namespace quillet {

// Best effort: a system that cannot name threads, or refuses, leaves the thread unnamed. Linux
// keeps the first 15 bytes of the name.
void name_current_thread(std::string_view name);

}  // namespace quillet
