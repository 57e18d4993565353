// The well-formedness check that the CSV reader applies to every record.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillet {

// The number of bytes at the start of text that form well-formed UTF-8 (text.size() when all do).
std::size_t valid_utf8_prefix(std::string_view text);

}  // namespace quillet
