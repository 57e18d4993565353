#include "backends/win32/win32_clipboard.hpp"

#include <windows.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/wide_text.hpp"

namespace quillet {
namespace {

constexpr int kOpenTries = 11;

bool open_with_retries() {
  for (int attempt = 1; attempt <= kOpenTries; ++attempt) {
    if (OpenClipboard(nullptr) != FALSE) {
      return true;
    }
    if (attempt < kOpenTries) {
      Sleep(0);
    }
  }
  return false;
}

// Windows keeps the token of the thread that closes the clipboard beside its data; closing under
// the anonymous token keeps this user's token out of reach of whoever reads the clipboard.
void close_clipboard() {
  const bool impersonating = ImpersonateAnonymousToken(GetCurrentThread()) != FALSE;
  CloseClipboard();
  (void)GetLastError();
  if (impersonating) {
    RevertToSelf();
  }
}

// Closes the clipboard on every way out of the scope that opened it.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(bool impersonated_close) : impersonated_close_(impersonated_close) {}
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  ~OpenedClipboard() {
    if (impersonated_close_) {
      close_clipboard();
    } else {
      CloseClipboard();
    }
  }

 private:
  bool impersonated_close_;
};

// Hands the bytes to the clipboard in a movable block under the format; a block the clipboard
// refuses is freed. Nothing is put when the block cannot be had.
void put_block(UINT format, const void* bytes, std::size_t size, UINT flags) {
  HGLOBAL block = GlobalAlloc(flags, size);
  if (block == nullptr) {
    return;
  }
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return;
  }
  std::memcpy(target, bytes, size);
  GlobalUnlock(block);
  if (SetClipboardData(format, block) == nullptr) {
    GlobalFree(block);
  }
}

// The locked data of a clipboard block, unlocked at the end of the scope.
class LockedBlock {
 public:
  explicit LockedBlock(HANDLE block) : block_(block), data_(GlobalLock(block)) {}
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  ~LockedBlock() {
    if (data_ != nullptr) {
      GlobalUnlock(block_);
    }
  }
  const void* data() const { return data_; }

 private:
  HANDLE block_;
  void* data_;
};

}  // namespace

std::optional<std::string> Win32Clipboard::read_text() {
  if (!open_with_retries()) {
    return std::nullopt;
  }
  OpenedClipboard opened(true);
  const HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (block == nullptr) {
    return std::nullopt;
  }
  const LockedBlock locked(block);
  if (locked.data() == nullptr) {
    return std::nullopt;
  }
  // The whole block, its terminating NUL unit included; the text ends at its first NUL.
  const std::size_t units = GlobalSize(block) / sizeof(wchar_t);
  std::string text =
      wide_to_utf8(std::wstring_view(static_cast<const wchar_t*>(locked.data()), units));
  if (text.empty()) {
    return std::nullopt;
  }
  if (const std::size_t end = text.find('\0'); end != std::string::npos) {
    text.resize(end);
  }
  return text;
}

void Win32Clipboard::set_text(std::string_view text) {
  if (!open_with_retries()) {
    return;
  }
  OpenedClipboard opened(true);
  if (text.size() > INT_MAX) {
    return;
  }
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (units == 0 && !text.empty()) {
    return;
  }
  const std::size_t size = sizeof(wchar_t) * (static_cast<std::size_t>(units) + 1);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (block == nullptr) {
    return;
  }
  auto* target = static_cast<wchar_t*>(GlobalLock(block));
  if (target == nullptr) {
    GlobalFree(block);
    return;
  }
  if (units > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, target, units);
  }
  target[units] = L'\0';
  GlobalUnlock(block);
  EmptyClipboard();
  if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
    GlobalFree(block);
  }
}

bool Win32Clipboard::set_html(std::string_view document, std::string_view plain) {
  // Registered anew for every payload; 0 when that fails, and then only the text goes on.
  const UINT html_format = RegisterClipboardFormatW(L"HTML Format");
  if (OpenClipboard(nullptr) == FALSE) {
    return false;
  }
  OpenedClipboard opened(false);
  EmptyClipboard();

  std::wstring units = utf8_to_wide(plain);
  units.push_back(L'\0');
  put_block(CF_UNICODETEXT, units.data(), units.size() * sizeof(wchar_t), GMEM_MOVEABLE);

  std::string bytes(document);
  bytes.push_back('\0');
  put_block(html_format, bytes.data(), bytes.size(), GMEM_MOVEABLE);
  return true;
}

}  // namespace quillet
