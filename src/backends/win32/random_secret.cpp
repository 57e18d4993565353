#include "backends/win32/random_secret.hpp"

// clang-format off
#include <windows.h>
#include <ntsecapi.h>
// clang-format on

#include <vector>

namespace quillet {

// RtlGenRandom comes with advapi32, which the program loads anyway; BCryptGenRandom would load
// the cryptography DLLs into every start.
Result<std::string> random_secret(std::size_t bytes) {
  std::vector<unsigned char> random(bytes);
  if (!RtlGenRandom(random.data(), static_cast<ULONG>(random.size()))) {
    return failure("the system's random source failed");
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes * 2);
  for (const unsigned char byte : random) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

}  // namespace quillet
