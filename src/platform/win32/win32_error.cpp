/*
 * Turns a Win32 error code into readable text: FormatMessageW allocates and fills a buffer with
 * the system's message, trailing line breaks and spaces are trimmed, the wide text becomes UTF-8,
 * and the code itself is appended after it.
 */
#include "platform/win32/win32_error.hpp"

#include <windows.h>

#include <fmt/format.h>

#include <string_view>

#include "platform/win32/wide_text.hpp"

namespace quillet {
namespace {

// The message in the user's language, without the line break Windows ends it with.
std::string system_message(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) {
    return "Unknown error";
  }
  std::wstring_view message(buffer, length);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.remove_suffix(1);
  }
  std::string text = wide_to_utf8(message);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system own this buffer, so it must be freed with
  // LocalFree, and only after wide_to_utf8 has built its own string from the view.
  LocalFree(buffer);
  return text;
}

}  // namespace

std::string win32_error_text(unsigned long code) {
  return fmt::format("{} (os error {})", system_message(code), code);
}

std::string last_win32_error_text() {
  return win32_error_text(GetLastError());
}

}  // namespace quillet
