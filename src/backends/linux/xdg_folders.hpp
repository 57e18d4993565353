// Known folders from the XDG base directories: both the roaming and the local application-data
// folder are the user's data home.
#pragma once

#include "platform/folders.hpp"

namespace quillet {

class XdgFolders final : public Folders {
 public:
  Result<std::filesystem::path> roaming_app_data() const override;
  Result<std::filesystem::path> local_app_data() const override;
};

}  // namespace quillet
