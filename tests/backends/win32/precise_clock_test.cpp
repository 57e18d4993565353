#include "backends/win32/precise_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace quillet {
namespace {

using namespace std::chrono_literals;

TEST(PreciseClock, CountsFrom1970AsTheRuntimeDoes) {
  // File times count from 1601: a wrong epoch would be centuries out.
  const auto difference = PreciseClock().now() - std::chrono::system_clock::now();
  EXPECT_LT(difference, 5s);
  EXPECT_GT(difference, -5s);
}

TEST(PreciseClock, IsFinerThanAMillisecond) {
  const PreciseClock clock;
  const auto first = clock.now();
  auto later = clock.now();
  for (int i = 0; i < 100000 && later == first; ++i) {
    later = clock.now();
  }
  EXPECT_GT(later, first);
  EXPECT_LT(later - first, 1ms);
}

}  // namespace
}  // namespace quillet
