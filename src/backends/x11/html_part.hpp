// The HTML that X applications expect under "text/html": the part of an HTML clipboard document
// (Version 0.9 header with byte offsets) from StartHTML to EndHTML.
#pragma once

#include <string>
#include <string_view>

namespace quillet::x11 {

// The document's HTML part; the whole document when its offsets are missing or out of range.
std::string html_part(std::string_view document);

}  // namespace quillet::x11
