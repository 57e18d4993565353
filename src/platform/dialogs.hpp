// Main thread only: the commands that open them run there.
// The native pickers that the import and export commands open. Both block until answered.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // One existing file, shown through a filter named filter_name over the extensions (without
  // the dot); none when the dialog is closed without a file.
  virtual std::optional<std::filesystem::path> pick_file(
      std::string_view filter_name, const std::vector<std::string>& extensions) = 0;

  // One folder; none when the dialog is closed without a folder.
  virtual std::optional<std::filesystem::path> pick_folder(std::string_view title) = 0;
};

}  // namespace quillet
