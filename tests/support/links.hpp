// Symbolic links for tests, on both systems. std::filesystem cannot make them with mingw; Windows
// makes them for a user without the privilege only in developer mode (Wine always does).
#pragma once

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillet::testing {

// A link at `link` to `target`, which need not exist; false when the system refuses.
inline bool make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
  return CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
#else
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return !error;
#endif
}

}  // namespace quillet::testing
