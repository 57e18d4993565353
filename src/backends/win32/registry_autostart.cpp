/*
 * Turns start-with-session on and off for the current user through two registry values that share
 * the product's name. enable writes a REG_SZ Run value built by run_value_text, then the approval
 * value that marks it on; disable deletes only the Run value; is_enabled checks the Run value's
 * type and then the approval bytes. Each method opens its keys afresh through OpenKey, which
 * closes them when the method returns, so no handle is held between calls. The key paths come from
 * AutostartKeys, relative to HKEY_CURRENT_USER.
 */
#include "backends/win32/registry_autostart.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/os_error.hpp"
#include "base/wide_text.hpp"

namespace quillet {
namespace {

// The value Explorer writes for an entry the user left on: 02, then eleven zero bytes.
constexpr std::array<BYTE, 12> kApprovedOn = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// How many trailing bytes of an approval value decide whether it is on; kApprovedOn's last eight
// are all zero, so it reads as on.
constexpr std::size_t kApprovalTailBytes = 8;

// Owns one HKEY opened under HKEY_CURRENT_USER and closes it when destroyed; copying is deleted so
// that the handle is closed once.
class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (key_ != nullptr) {
      RegCloseKey(key_);
    }
  }

  // The registry's own error code, or ERROR_SUCCESS.
  LSTATUS open(const std::wstring& path, REGSAM access) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Starts with a 64-byte buffer; on ERROR_MORE_DATA the call has reported the size needed, the
// buffer grows to it and the query repeats. Any other failure leaves readable false and the result
// empty.
std::vector<unsigned char> read_binary_value(HKEY key, const std::wstring& name, bool& readable) {
  std::vector<unsigned char> bytes(64);
  for (;;) {
    DWORD size = static_cast<DWORD>(bytes.size());
    const LSTATUS status =
        RegQueryValueExW(key, name.c_str(), nullptr, nullptr, bytes.data(), &size);
    if (status == ERROR_MORE_DATA) {
      bytes.resize(size);
      continue;
    }
    readable = status == ERROR_SUCCESS;
    bytes.resize(readable ? size : 0);
    return bytes;
  }
}

// Whether an approval value leaves start with the session on: shorter than 8 bytes, or ending in
// eight zero bytes.
bool approval_allows_start(const std::vector<unsigned char>& value) {
  // A value too short to carry the tail, such as an empty one, leaves the start on.
  if (value.size() < kApprovalTailBytes) {
    return true;
  }
  return std::all_of(value.end() - kApprovalTailBytes, value.end(),
                     [](unsigned char byte) { return byte == 0; });
}

}  // namespace

// Only the path is quoted; each argument is converted from UTF-8 and appended as it stands.
std::wstring run_value_text(std::wstring_view executable,
                            const std::vector<std::string>& arguments) {
  std::wstring text = L"\"";
  text += executable;
  text += L"\"";
  for (const std::string& argument : arguments) {
    text += L" ";
    text += utf8_to_wide(argument);
  }
  return text;
}

Result<std::wstring> running_executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return failure(last_os_error_text());
    }
    // A length equal to the buffer size means the path was cut, so the buffer doubles, from 260
    // units to 520 and so on, until the whole path fits.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    // Cut short: the path is longer than the buffer.
    path.resize(path.size() * 2);
  }
}

RegistryAutostart::RegistryAutostart(std::string_view product_name, std::wstring executable,
                                     std::vector<std::string> arguments, AutostartKeys keys)
    : value_name_(utf8_to_wide(product_name)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)),
      keys_(std::move(keys)) {}

Result<bool> RegistryAutostart::is_enabled() {
  OpenKey run;
  if (const LSTATUS status = run.open(keys_.run, KEY_READ); status != ERROR_SUCCESS) {
    return failure(os_error_text(static_cast<int>(status)));
  }
  DWORD type = REG_NONE;
  if (RegQueryValueExW(run.get(), value_name_.c_str(), nullptr, &type, nullptr, nullptr) !=
      ERROR_SUCCESS) {
    // A Run value that is missing or cannot be queried reads as off, not as an error.
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) {
    return false;
  }
  OpenKey approval;
  if (approval.open(keys_.approval, KEY_READ) != ERROR_SUCCESS) {
    // Without the approval key nothing can have switched the entry off.
    return true;
  }
  bool readable = false;
  const std::vector<unsigned char> value = read_binary_value(approval.get(), value_name_, readable);
  return !readable || approval_allows_start(value);
}

Status RegistryAutostart::enable() {
  OpenKey run;
  if (const LSTATUS status = run.open(keys_.run, KEY_SET_VALUE); status != ERROR_SUCCESS) {
    return failure(os_error_text(static_cast<int>(status)));
  }
  const std::wstring text = run_value_text(executable_, arguments_);
  // The byte count includes the terminating NUL: a text of 10 characters gives 11 units, 22 bytes.
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  if (const LSTATUS status = RegSetValueExW(run.get(), value_name_.c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(text.c_str()), bytes);
      status != ERROR_SUCCESS) {
    return failure(os_error_text(static_cast<int>(status)));
  }
  OpenKey approval;
  if (approval.open(keys_.approval, KEY_SET_VALUE) != ERROR_SUCCESS) {
    // The Run value is already written; the approval key may not exist, so failing to open it is
    // no error.
    return {};
  }
  if (const LSTATUS status =
          RegSetValueExW(approval.get(), value_name_.c_str(), 0, REG_BINARY, kApprovedOn.data(),
                         static_cast<DWORD>(kApprovedOn.size()));
      status != ERROR_SUCCESS) {
    return failure(os_error_text(static_cast<int>(status)));
  }
  return {};
}

Status RegistryAutostart::disable() {
  OpenKey run;
  if (const LSTATUS status = run.open(keys_.run, KEY_SET_VALUE); status != ERROR_SUCCESS) {
    return failure(os_error_text(static_cast<int>(status)));
  }
  if (const LSTATUS status = RegDeleteValueW(run.get(), value_name_.c_str());
      status != ERROR_SUCCESS) {
    return failure(os_error_text(static_cast<int>(status)));
  }
  return {};
}

}  // namespace quillet
