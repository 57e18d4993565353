// The user's home folder: $HOME when it is absolute, else the one the password database names,
// as other desktop programs find it when a session starts them without HOME.
#pragma once

#include <filesystem>

#include "base/result.hpp"

namespace quillet {

Result<std::filesystem::path> home_folder();

// $<variable> when it names an absolute folder, else the home folder joined with `fallback`
// (the XDG base folders: relative values are invalid and ignored).
Result<std::filesystem::path> xdg_base_folder(const char* variable,
                                              const std::filesystem::path& fallback);

}  // namespace quillet
