// When this program was built: RFC 3339 in UTC with microseconds, 32 characters
// ("2026-06-24T01:51:29.123456+00:00"). Written into the program by the build, never computed
// at run time.
#pragma once

#include <string_view>

namespace quillet {

extern const std::string_view kBuildTime;

}  // namespace quillet
