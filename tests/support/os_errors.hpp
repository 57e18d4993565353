// The texts a failed file call gives for the failures tests bring about, in each system's own
// words: on Windows the message of the Win32 code that failure has there, which Wine words
// differently from Windows itself.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "base/os_error.hpp"
#endif

namespace quillet::testing {

// kFolderInTheWay: a folder stands where the file is opened or replaced.
// kFileInTheWay: a file stands where a folder on the way should be.
// kNoSuchFile: the file is missing; kNoSuchFolder: its folder is.
#ifdef _WIN32
inline const std::string kFolderInTheWay = os_error_text(ERROR_ACCESS_DENIED);
inline const std::string kFileInTheWay = os_error_text(ERROR_PATH_NOT_FOUND);
inline const std::string kNoSuchFile = os_error_text(ERROR_FILE_NOT_FOUND);
inline const std::string kNoSuchFolder = os_error_text(ERROR_PATH_NOT_FOUND);
#else
inline const std::string kFolderInTheWay = "Is a directory (os error 21)";
inline const std::string kFileInTheWay = "Not a directory (os error 20)";
inline const std::string kNoSuchFile = "No such file or directory (os error 2)";
inline const std::string kNoSuchFolder = "No such file or directory (os error 2)";
#endif

}  // namespace quillet::testing
