// Known folders for tests: fixed paths, or a failure, settable per folder.
#pragma once

#include <optional>

#include "platform/folders.hpp"

namespace quillet {

class FakeFolders final : public Folders {
 public:
  // Both folders at root (roaming: root/roaming, local: root/local).
  explicit FakeFolders(const std::filesystem::path& root)
      : roaming_(root / "roaming"), local_(root / "local") {}

  Result<std::filesystem::path> roaming_app_data() const override { return answer(roaming_); }
  Result<std::filesystem::path> local_app_data() const override { return answer(local_); }

  // none makes the folder unobtainable.
  void set_roaming(std::optional<std::filesystem::path> path) { roaming_ = std::move(path); }
  void set_local(std::optional<std::filesystem::path> path) { local_ = std::move(path); }

 private:
  static Result<std::filesystem::path> answer(const std::optional<std::filesystem::path>& path) {
    if (!path) {
      return failure("folder not available");
    }
    return *path;
  }

  std::optional<std::filesystem::path> roaming_;
  std::optional<std::filesystem::path> local_;
};

}  // namespace quillet
