/*
 * Checks the shape of the build timestamp: a 10-character date, T, an 8-character time, a dot, six
 * digits and +00:00, 32 characters in all.
 */
#include "app/build_time.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace quillet {
namespace {

TEST(BuildTime, IsRfc3339UtcWithMicroseconds) {
  EXPECT_EQ(kBuildTime.size(), 32u);
  EXPECT_TRUE(std::regex_match(
      std::string(kBuildTime),
      std::regex(R"(20\d\d-[01]\d-[0-3]\dT[0-2]\d:[0-5]\d:[0-6]\d\.\d{6}\+00:00)")))
      << kBuildTime;
}

}  // namespace
}  // namespace quillet
