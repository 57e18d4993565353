/*
 * Converts between UTF-8 and UTF-16 with the Win32 code-page calls, each in two passes: a sizing
 * call with no buffer, then the conversion into a string resized to that count.
 */
#include "base/wide_text.hpp"

#include <windows.h>

#include <climits>

namespace quillet {

std::wstring utf8_to_wide(std::string_view utf8) {
  std::wstring wide;
  // The Win32 calls take an int length, so a text past INT_MAX returns empty, as do empty input
  // and a failed sizing call.
  if (utf8.empty() || utf8.size() > INT_MAX) {
    return wide;
  }
  const int in_size = static_cast<int>(utf8.size());
  const int out_size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in_size, nullptr, 0);
  if (out_size <= 0) {
    return wide;
  }
  wide.resize(static_cast<std::size_t>(out_size));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), in_size, wide.data(), out_size);
  return wide;
}

std::string wide_to_utf8(std::wstring_view wide) {
  std::string utf8;
  if (wide.empty() || wide.size() > INT_MAX) {
    return utf8;
  }
  const int in_size = static_cast<int>(wide.size());
  const int out_size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), in_size, nullptr, 0, nullptr, nullptr);
  if (out_size <= 0) {
    return utf8;
  }
  utf8.resize(static_cast<std::size_t>(out_size));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), in_size, utf8.data(), out_size, nullptr, nullptr);
  return utf8;
}

}  // namespace quillet
