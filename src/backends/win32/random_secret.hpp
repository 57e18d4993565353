// Secrets from the system's random source (RtlGenRandom).
#pragma once

#include <cstddef>
#include <string>

#include "base/result.hpp"

namespace quillet {

// `bytes` random bytes as lowercase hex digits, twice as many; the system's error when its
// random source fails.
Result<std::string> random_secret(std::size_t bytes);

}  // namespace quillet
