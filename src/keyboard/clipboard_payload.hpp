// What an expansion puts on the clipboard for HTML content: a plain-text rendering for
// applications that take only text, and the HTML clipboard document with its byte offsets.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Five CR LF lines; each run of ten "X" is filled with a ten-digit offset.
inline constexpr std::string_view CF_HTML_HEADER =
    "Version:0.9\r\n"
    "StartHTML:XXXXXXXXXX\r\n"
    "EndHTML:XXXXXXXXXX\r\n"
    "StartFragment:XXXXXXXXXX\r\n"
    "EndFragment:XXXXXXXXXX\r\n";

// Line breaks for paragraph, line, block and table-row ends, tabs between cells, tags removed,
// six character references decoded, trimmed; CR LF line ends.
std::string html_to_plain_text(std::string_view html);

// The content wrapped in html/body and fragment markers after the header; the offsets count
// bytes of the document, which the trailing NUL on the clipboard is not part of.
std::string build_cf_html(std::string_view content);

}  // namespace quillet
