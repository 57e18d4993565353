// The native pickers as the common item dialogs (IFileOpenDialog), owned by the page's window
// while there is one, so that they stand in front of it.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/dialogs.hpp"

namespace quillet {

class CommonFileDialogs final : public Dialogs {
 public:
  // owner: the window to stand in front of, or none.
  explicit CommonFileDialogs(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  std::optional<std::filesystem::path> pick_file(
      std::string_view filter_name, const std::vector<std::string>& extensions) override;
  std::optional<std::filesystem::path> pick_folder(std::string_view title) override;

 private:
  std::function<HWND()> owner_;
};

// "*.csv;*.txt" for {"csv", "txt"}.
std::wstring extension_patterns(const std::vector<std::string>& extensions);

}  // namespace quillet
