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

// The new file takes the permissions of the one it replaces.
void copy_permissions(const FileDescriptor& folder, const std::string& file_name,
                      const FileDescriptor& file) {
  struct stat existing {};
  if (::fstatat(folder.get(), file_name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(file.get(), existing.st_mode & 07777);  // best effort: the content matters more
  }
}

// The bytes in a file that has no name until it is complete and on disk, so that a crash or a
// kill in the middle leaves nothing behind. Gives the name it was linked under, or fails when
// the file system or /proc does not offer this (the caller then uses a named file).
tl::expected<std::string, int> write_unnamed_temporary(const FileDescriptor& folder,
                                                       const std::string& file_name,
                                                       std::string_view bytes) {
  FileDescriptor file(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (!file.valid()) {
    return tl::unexpected(errno);
  }
  copy_permissions(folder, file_name, file);
  if (!write_all(file.get(), bytes) || ::fsync(file.get()) != 0) {
    return tl::unexpected(errno);
  }
  const std::string self = fmt::format("/proc/self/fd/{}", file.get());
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string name = temporary_name(file_name);
    if (::linkat(AT_FDCWD, self.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (file.close_checked() != 0) {
        const int error = errno;
        ::unlinkat(folder.get(), name.c_str(), 0);
        return tl::unexpected(error);
      }
      return name;
    }
    if (errno != EEXIST) {
      return tl::unexpected(errno);
    }
  }
  return tl::unexpected(EEXIST);
}

// The bytes in a new hidden file beside the target, flushed to disk; removed again on failure.
tl::expected<std::string, int> write_named_temporary(const FileDescriptor& folder,
                                                     const std::string& file_name,
                                                     std::string_view bytes) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string name = temporary_name(file_name);
    FileDescriptor file(
        ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.valid()) {
      if (errno == EEXIST) {
        continue;
      }
      return tl::unexpected(errno);
    }
    copy_permissions(folder, file_name, file);
    if (!write_durably(file, bytes)) {
      const int error = errno;
      file.reset();
      ::unlinkat(folder.get(), name.c_str(), 0);
      return tl::unexpected(error);
    }
    return name;
  }
  return tl::unexpected(EEXIST);
}

}  // namespace

tl::expected<void, int> read_regular_file(const std::filesystem::path& path, std::size_t padding,
                                          FileBytes& into) {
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
  into.size = 0;
  auto grow_to = [&](std::size_t capacity) {
    auto larger = std::make_unique_for_overwrite<char[]>(capacity + probe);
    if (into.size > 0) {
      std::memcpy(larger.get(), into.data.get(), into.size);
    }
    into.data = std::move(larger);
    into.capacity = capacity;
    into.padding = probe;
  };
  const auto expected_size = static_cast<std::size_t>(info.st_size);
  if (!into.data || into.capacity < expected_size || into.padding < probe) {
    grow_to(expected_size);
  }
  for (;;) {
    // When the buffer is full, read into the padding to learn whether the file has grown.
    const std::size_t room = into.size < into.capacity ? into.capacity - into.size : probe;
    const ssize_t got = ::read(file.get(), into.data.get() + into.size, room);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return tl::unexpected(errno);
    }
    if (got == 0) {
      return {};
    }
    into.size += static_cast<std::size_t>(got);
    if (into.size > into.capacity) {
      grow_to(into.size * 2);
    }
  }
}

Status replace_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  FileDescriptor folder = open_folder(folder_of(target));
  if (!folder.valid()) {
    return failure(last_os_error_text());
  }
  const std::string file_name = target.filename().string();
  auto temporary = write_unnamed_temporary(folder, file_name, bytes);
  if (!temporary) {
    temporary = write_named_temporary(folder, file_name, bytes);
  }
  if (!temporary) {
    return failure(os_error_text(temporary.error()));
  }
  if (::renameat(folder.get(), temporary->c_str(), folder.get(), file_name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder.get(), temporary->c_str(), 0);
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
