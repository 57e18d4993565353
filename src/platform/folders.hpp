// Any thread: the data and log folders are asked for on every call, from every thread.
// The user's known folders, where per-user data and logs live.
#pragma once

#include <filesystem>

#include "base/result.hpp"

namespace quillet {

class Folders {
 public:
  virtual ~Folders() = default;

  // Folder for the user's application data that follows the user (data files).
  virtual Result<std::filesystem::path> roaming_app_data() const = 0;

  // Folder for the user's application data that stays on this machine (logs, page storage).
  virtual Result<std::filesystem::path> local_app_data() const = 0;
};

}  // namespace quillet
