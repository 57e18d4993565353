#include "data/file_access.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/os_error.hpp"

namespace quillet {
namespace {

constexpr int kMaxNameAttempts = 1000;

// Closes a descriptor when the scope ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  // Closes now and reports a failed close (a delayed write error on some file systems).
  int close_checked() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string folder_of(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Every byte, through short writes and interruptions; false with errno set on failure.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes, flushes and closes; false with errno set on failure.
bool write_durably(FileDescriptor& file, std::string_view bytes) {
  return write_all(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close_checked() == 0;
}

FileDescriptor open_folder(const std::string& folder) {
  return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A fresh name for this process's temporary files, so that concurrent saves never share one.
std::string temporary_name(const std::string& file_name) {
  static std::atomic<unsigned long> counter{0};
  return fmt::format(".{}.{}-{}.tmp", file_name, ::getpid(), counter.fetch_add(1));
}

}  // namespace

tl::expected<FileBytes, int> read_regular_file(const std::filesystem::path& path,
                                               std::size_t padding) {
  // Non-blocking, so that a pipe of that name cannot hang the reader.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) {
    return tl::unexpected(errno);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return tl::unexpected(errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return tl::unexpected(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  const std::size_t probe = padding > 0 ? padding : 1;
  std::size_t capacity = static_cast<std::size_t>(info.st_size);
  FileBytes bytes{std::make_unique_for_overwrite<char[]>(capacity + probe), 0};
  for (;;) {
    // At the expected end, read into the padding to learn whether the file has grown since.
    const std::size_t room = bytes.size < capacity ? capacity - bytes.size : probe;
    const ssize_t got = ::read(file.get(), bytes.data.get() + bytes.size, room);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return tl::unexpected(errno);
    }
    if (got == 0) {
      return bytes;
    }
    bytes.size += static_cast<std::size_t>(got);
    if (bytes.size > capacity) {
      capacity = bytes.size * 2;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity + probe);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
    }
  }
}

Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  FileDescriptor folder = open_folder(folder_of(target));
  if (!folder.valid()) {
    return failure(last_os_error_text());
  }
  const std::string file_name = target.filename().string();
  std::string temporary;
  FileDescriptor file;
  for (int attempt = 0; attempt < kMaxNameAttempts && !file.valid(); ++attempt) {
    temporary = temporary_name(file_name);
    file = FileDescriptor(
        ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.valid() && errno != EEXIST) {
      return failure(last_os_error_text());
    }
  }
  if (!file.valid()) {
    return failure(last_os_error_text());
  }
  struct stat existing {};
  if (::fstatat(folder.get(), file_name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(file.get(), existing.st_mode & 07777);  // best effort: the content matters more
  }
  if (!write_durably(file, bytes) ||
      ::renameat(folder.get(), temporary.c_str(), folder.get(), file_name.c_str()) != 0) {
    const int error = errno;
    file.reset();
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    return failure(os_error_text(error));
  }
  // Makes the rename itself durable. The new file is already in place, so a failure here is
  // not reported as a failed save.
  ::fsync(folder.get());
  return {};
}

Result<std::filesystem::path> write_new_file_beside(const std::filesystem::path& base,
                                                    std::string_view suffix,
                                                    std::string_view bytes) {
  FileDescriptor folder = open_folder(folder_of(base));
  if (!folder.valid()) {
    return failure(last_os_error_text());
  }
  const std::string stem = base.filename().string() + std::string(suffix);
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string name = attempt == 0 ? stem : fmt::format("{}-{}", stem, attempt);
    FileDescriptor file(
        ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid()) {
      if (errno == EEXIST) {
        continue;
      }
      return failure(last_os_error_text());
    }
    if (!write_durably(file, bytes)) {
      const int error = errno;
      file.reset();
      ::unlinkat(folder.get(), name.c_str(), 0);
      return failure(os_error_text(error));
    }
    ::fsync(folder.get());
    return base.parent_path() / name;
  }
  return failure(os_error_text(EEXIST));
}

}  // namespace quillet
