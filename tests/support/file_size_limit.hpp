// A full disk for the calling process, without mounting anything: while it lives, every write
// that would take a file past `bytes` stops there and then fails with EFBIG ("File too large"),
// as writes fail with ENOSPC on a full disk. Linux and other POSIX systems only.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

namespace quillet::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Past the limit the system raises SIGXFSZ, which would end the test program.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) {
      std::abort();
    }
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
      std::abort();
    }
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
};

}  // namespace quillet::testing
