// Start with the session through the per-user Run value, named after the product and holding
// the quoted executable path and the launch arguments. The desktop's own settings can switch it
// off through the value of the same name under Explorer's StartupApproved\Run key; it counts as
// on while the Run value is text and that value does not say off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/autostart.hpp"

namespace quillet {

inline constexpr std::wstring_view kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::wstring_view kApprovalKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The Run value's text: the path in double quotes, then each argument after a blank.
std::wstring run_value_text(std::wstring_view executable,
                            const std::vector<std::string>& arguments);

// The full path of the running program file.
Result<std::wstring> running_executable_path();

// The two keys under HKEY_CURRENT_USER; tests give keys of their own.
struct AutostartKeys {
  std::wstring run{kRunKey};
  std::wstring approval{kApprovalKey};
};

class RegistryAutostart final : public Autostart {
 public:
  RegistryAutostart(std::string_view product_name, std::wstring executable,
                    std::vector<std::string> arguments, AutostartKeys keys = {});

  // An error when the Run key cannot be opened for reading.
  Result<bool> is_enabled() override;
  // Writes the Run value and the approval value "on"; a missing approval key is no error.
  Status enable() override;
  // Deletes the Run value, an error when there is none; the approval value stays.
  Status disable() override;

 private:
  std::wstring value_name_;
  std::wstring executable_;
  std::vector<std::string> arguments_;
  AutostartKeys keys_;
};

}  // namespace quillet
