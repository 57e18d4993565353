// The user's known folders from the shell: FOLDERID_RoamingAppData for the data,
// FOLDERID_LocalAppData for the logs.
#pragma once

#include "platform/folders.hpp"

namespace quillet {

class KnownFolders final : public Folders {
 public:
  Result<std::filesystem::path> roaming_app_data() const override;
  Result<std::filesystem::path> local_app_data() const override;
};

}  // namespace quillet
