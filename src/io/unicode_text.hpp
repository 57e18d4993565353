// UTF-8 checks and Unicode-aware trimming for the CSV import.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillet {

// The number of bytes at the start of text that form well-formed UTF-8 (text.size() when all do).
std::size_t valid_utf8_prefix(std::string_view text);

// text without the characters of the White_Space property at both ends. text must be UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace quillet
