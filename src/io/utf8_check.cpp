#include "io/utf8_check.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace quillet {

// ICU's UTF-8 macros mix int and uint8_t; keep their conversions out of the warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"

std::size_t valid_utf8_prefix(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t at = 0;
  while (at < text.size()) {
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    // One sequence at a time, so ICU's 32-bit offsets hold for fields of any size.
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(4, text.size() - at));
    std::int32_t length = 0;
    UChar32 character = 0;
    U8_NEXT(bytes + at, length, window, character);
    if (character < 0) {
      return at;
    }
    at += static_cast<std::size_t>(length);
  }
  return at;
}

#pragma GCC diagnostic pop

}  // namespace quillet
