// Replacing every occurrence of a text, left to right, without rescanning what was put in.
#pragma once

#include <string>
#include <string_view>

namespace quillet::text {

// Replaces every occurrence of from (which must not be empty) in text by to, matching exactly.
void replace_all(std::string& text, std::string_view from, std::string_view to);

}  // namespace quillet::text
