#include "backends/win32/known_folders.hpp"

#include <windows.h>
// after windows.h, which they need
#include <knownfolders.h>
#include <shlobj.h>

#include <fmt/format.h>

namespace quillet {
namespace {

Result<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
  if (FAILED(result)) {
    CoTaskMemFree(path);
    return failure(fmt::format("SHGetKnownFolderPath failed (HRESULT 0x{:08x})",
                               static_cast<unsigned long>(result)));
  }
  std::filesystem::path folder(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

Result<std::filesystem::path> KnownFolders::roaming_app_data() const {
  return known_folder(FOLDERID_RoamingAppData);
}

Result<std::filesystem::path> KnownFolders::local_app_data() const {
  return known_folder(FOLDERID_LocalAppData);
}

}  // namespace quillet
