// System error texts on Windows: FormatMessageW's message for a GetLastError() code.
#include "base/os_error.hpp"

#include <windows.h>

#include <fmt/format.h>

#include <string_view>

#include "base/wide_text.hpp"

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
  LocalFree(buffer);
  return text;
}

}  // namespace

std::string os_error_text(int error_number) {
  const auto code = static_cast<DWORD>(error_number);
  return fmt::format("{} (os error {})", system_message(code), code);
}

bool OsError::is_missing() const {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool OsError::already_exists() const {
  return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

OsError last_os_error() {
  return OsError{static_cast<int>(GetLastError())};
}

}  // namespace quillet
