#include "backends/win32/thread_sleep.hpp"

#include <windows.h>

namespace quillet {

void ThreadSleep::sleep(std::chrono::milliseconds duration) {
  const auto count = duration.count();
  Sleep(count <= 0 ? 0 : static_cast<DWORD>(count));
}

}  // namespace quillet
