/*
 * Reads the system time with GetSystemTimePreciseAsFileTime, counted in 100 ns ticks from 1601,
 * and turns it into a system_clock time point counted from the Unix epoch.
 */
#include "backends/win32/precise_clock.hpp"

#include <windows.h>

#include <cstdint>

namespace quillet {
namespace {

using FileTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// From 1601-01-01, where file times begin, to 1970-01-01.
constexpr FileTimeTicks kUnixEpoch{116'444'736'000'000'000};

}  // namespace

std::chrono::system_clock::time_point PreciseClock::now() const {
  FILETIME time{};
  GetSystemTimePreciseAsFileTime(&time);
  const auto ticks = FileTimeTicks(
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime));
  // The shift to 1970 is made in file-time ticks, then cast to system_clock's own period, which
  // drops any finer part.
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(ticks - kUnixEpoch));
}

}  // namespace quillet
