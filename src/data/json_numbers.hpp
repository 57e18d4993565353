// Numbers in JSON text seen only for their form. The snippet reader keeps no number, so a number
// too large for the parser's types (beyond 64-bit integers or a double's range) is still
// well-formed JSON to skip; standing it in as 0 lets the parser check everything else.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Whether `token` is a number by the JSON grammar: an optional minus, 0 or a digit run without
// a leading zero, an optional fraction and an optional exponent. Its size does not matter.
bool is_json_number(std::string_view token);

// Overwrites every well-formed number outside strings with "0" and blanks (the text keeps its
// length and structure). Anything that is not a number, strings included, stays as it is.
// Gives whether a number was found.
bool zero_json_numbers(std::string& text);

}  // namespace quillet
