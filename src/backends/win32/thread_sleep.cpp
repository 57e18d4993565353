#include "backends/win32/thread_sleep.hpp"

#include <windows.h>

#include <timeapi.h>

namespace quillet {
namespace {

// Not yet in every SDK's headers. Systems before Windows 10 1803 refuse the flag.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr UINT kFinestPeriodMs = 1;

// One timer for each wait: the waits of different threads may overlap.
HANDLE make_high_resolution_timer() {
  return CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
}

// False when the timer could not be set, and nothing was waited.
bool wait_on_timer(HANDLE timer, std::chrono::milliseconds duration) {
  LARGE_INTEGER due{};
  due.QuadPart = -duration.count() * 10'000;  // relative, in 100 ns units
  if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) == FALSE) {
    return false;
  }
  WaitForSingleObject(timer, INFINITE);
  return true;
}

// The period is the process's request, held only while this wait lasts.
void sleep_with_finer_system_timer(std::chrono::milliseconds duration) {
  const bool finer = timeBeginPeriod(kFinestPeriodMs) == TIMERR_NOERROR;
  Sleep(static_cast<DWORD>(duration.count()));
  if (finer) {
    timeEndPeriod(kFinestPeriodMs);
  }
}

}  // namespace

ThreadSleep::ThreadSleep() : method_(Method::FinerSystemTimer) {
  if (HANDLE timer = make_high_resolution_timer()) {
    CloseHandle(timer);
    method_ = Method::HighResolutionTimer;
  }
}

void ThreadSleep::sleep(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) {
    Sleep(0);
    return;
  }
  if (method_ == Method::HighResolutionTimer) {
    if (HANDLE timer = make_high_resolution_timer()) {
      const bool waited = wait_on_timer(timer, duration);
      CloseHandle(timer);
      if (waited) {
        return;
      }
    }
  }
  sleep_with_finer_system_timer(duration);
}

}  // namespace quillet
