// UTF-8, the program's text, to and from UTF-16, the text of every Win32 call.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Ill-formed input becomes U+FFFD; a text past 2 GiB, which no path or message comes near, gives
// the empty text.
std::wstring utf8_to_wide(std::string_view utf8);
std::string wide_to_utf8(std::wstring_view wide);

}  // namespace quillet
