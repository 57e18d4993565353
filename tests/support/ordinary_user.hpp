// Lets a test meet file permissions as users do. Root passes every permission check, so a test
// run as root takes, for the calling thread alone, the file-system identity of the user "nobody"
// and gives it the folder the test works in; any other user is bound by permissions already.
// Back to the test's own identity when it goes.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quillet::testing {

class FilesAsOrdinaryUser {
 public:
  explicit FilesAsOrdinaryUser(const std::filesystem::path& folder) {
    if (::geteuid() != 0) {
      return;
    }
    std::error_code error;
    give_away(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
      give_away(entry.path());
    }
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
    if (::setfsuid(static_cast<uid_t>(-1)) != kNobody) {
      std::abort();
    }
    switched_ = true;
  }
  ~FilesAsOrdinaryUser() {
    if (switched_) {
      ::setfsuid(0);
      ::setfsgid(0);
    }
  }
  FilesAsOrdinaryUser(const FilesAsOrdinaryUser&) = delete;
  FilesAsOrdinaryUser& operator=(const FilesAsOrdinaryUser&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;

  static void give_away(const std::filesystem::path& path) {
    if (::lchown(path.c_str(), kNobody, kNobody) != 0) {
      std::abort();
    }
  }

  bool switched_ = false;
};

}  // namespace quillet::testing
