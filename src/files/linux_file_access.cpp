// The file layer on Linux: descriptors, with O_CLOEXEC everywhere; O_TMPFILE and /proc/self/fd for
// the durable replace and create, renameat2's RENAME_NOREPLACE for the create, MSG_NOSIGNAL for
// sockets.
#include "files/file_access.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quillet::files {
namespace {

constexpr int kMaxNameAttempts = 1000;

std::string folder_of(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

mode_t creation_mode(Permissions permissions) {
  return permissions == Permissions::OwnerOnly ? 0600 : 0666;
}

FileResult<FileHandle> open_at(int folder, const char* name, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return os_failure(last_os_error());
  }
  return FileHandle::adopt(fd);
}

FileResult<FileHandle> open_folder(const std::string& folder) {
  return open_at(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
}

// Refuses anything but a regular file: EISDIR for a folder, EINVAL for any other kind.
FileStatus require_regular(const struct stat& info) {
  if (S_ISREG(info.st_mode)) {
    return {};
  }
  return os_failure(OsError{S_ISDIR(info.st_mode) ? EISDIR : EINVAL});
}

// Opens a regular file for reading without ever waiting on it: a pipe or device of that name is
// refused before it is opened (opening some devices has effects of its own), and again after,
// should it have been put in place meanwhile. O_NONBLOCK keeps a pipe put there in between from
// holding the open; a terminal never becomes the process's own.
FileResult<FileHandle> open_regular_for_reading(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return os_failure(last_os_error());
  }
  if (auto regular = require_regular(info); !regular) {
    return os_failure(regular.error());
  }
  auto file = open_at(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (!file) {
    return file;
  }
  if (::fstat(file->native(), &info) != 0) {
    return os_failure(last_os_error());
  }
  if (auto regular = require_regular(info); !regular) {
    return os_failure(regular.error());
  }
  return file;
}

FileStatus write_from(const FileHandle& file, const ByteSource& bytes) {
  return bytes([&file](std::string_view part) { return write_all(file, part); });
}

ByteSource bytes_of(std::string_view bytes) {
  return [bytes](const BytePut& put) { return put(bytes); };
}

// Writes, flushes and closes.
FileStatus write_durably(FileHandle& file, const ByteSource& bytes) {
  if (auto written = write_from(file, bytes); !written) {
    return written;
  }
  if (::fsync(file.native()) != 0) {
    return os_failure(last_os_error());
  }
  return file.close();
}

// A fresh name for this process's temporary files, so that concurrent saves never share one.
std::string temporary_name(const std::string& file_name) {
  static std::atomic<unsigned long> counter{0};
  return fmt::format(".{}.{}-{}.tmp", file_name, ::getpid(), counter.fetch_add(1));
}

// The new file takes the permissions of the one it replaces.
void copy_permissions(const FileHandle& folder, const std::string& file_name,
                      const FileHandle& file) {
  struct stat existing {};
  if (::fstatat(folder.native(), file_name.c_str(), &existing, 0) == 0 &&
      S_ISREG(existing.st_mode)) {
    ::fchmod(file.native(), existing.st_mode & 07777);  // best effort: the content matters more
  }
}

// The bytes in a file that has no name until it is complete and on disk, so that a crash or a
// kill in the middle leaves nothing behind. Gives the name it was linked under; none when the
// file system or /proc does not offer this (the caller then uses a named file). A failure to
// write the bytes is the save's own: writing them again elsewhere would fail the same way.
FileResult<std::optional<std::string>> write_unnamed_temporary(const FileHandle& folder,
                                                               const std::string& file_name,
                                                               const ByteSource& bytes) {
  auto file = open_at(folder.native(), ".", O_TMPFILE | O_WRONLY, 0666);
  if (!file) {
    return std::nullopt;
  }
  copy_permissions(folder, file_name, *file);
  if (auto written = write_from(*file, bytes); !written) {
    return os_failure(written.error());
  }
  if (::fsync(file->native()) != 0) {
    return os_failure(last_os_error());
  }
  const std::string self = fmt::format("/proc/self/fd/{}", file->native());
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string name = temporary_name(file_name);
    if (::linkat(AT_FDCWD, self.c_str(), folder.native(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (auto closed = file->close(); !closed) {
        ::unlinkat(folder.native(), name.c_str(), 0);
        return os_failure(closed.error());
      }
      return std::optional<std::string>(std::move(name));
    }
    if (errno != EEXIST) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The bytes in a new hidden file beside the target, flushed to disk; removed again on failure.
FileResult<std::string> write_named_temporary(const FileHandle& folder,
                                              const std::string& file_name,
                                              const ByteSource& bytes) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string name = temporary_name(file_name);
    auto file = open_at(folder.native(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!file) {
      if (file.error().code == EEXIST) {
        continue;
      }
      return os_failure(file.error());
    }
    copy_permissions(folder, file_name, *file);
    if (auto written = write_durably(*file, bytes); !written) {
      file->reset();
      ::unlinkat(folder.native(), name.c_str(), 0);
      return os_failure(written.error());
    }
    return name;
  }
  return os_failure(OsError{EEXIST});
}

// The bytes in a complete hidden file beside file_name, flushed to disk: an unnamed one given a
// name when done where the system offers it, else a named one.
FileResult<std::string> write_temporary(const FileHandle& folder, const std::string& file_name,
                                        const ByteSource& bytes) {
  auto unnamed = write_unnamed_temporary(folder, file_name, bytes);
  if (!unnamed) {
    return os_failure(unnamed.error());
  }
  if (*unnamed) {
    return std::move(**unnamed);
  }
  return write_named_temporary(folder, file_name, bytes);
}

FileStatus rename_over(const FileHandle& folder, const std::string& temporary,
                       const std::string& file_name) {
  if (::renameat(folder.native(), temporary.c_str(), folder.native(), file_name.c_str()) != 0) {
    return os_failure(last_os_error());
  }
  return {};
}

// Gives the temporary file the name, unless something has it already (EEXIST). A rename that
// refuses to replace is one step; a file system that does not offer it gets a second link and
// loses the first, which never replaces either.
FileStatus take_free_name(const FileHandle& folder, const std::string& temporary,
                          const std::string& file_name) {
  if (::renameat2(folder.native(), temporary.c_str(), folder.native(), file_name.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return {};
  }
  if (errno != EINVAL) {
    return os_failure(last_os_error());
  }
  if (::linkat(folder.native(), temporary.c_str(), folder.native(), file_name.c_str(), 0) != 0) {
    return os_failure(last_os_error());
  }
  ::unlinkat(folder.native(), temporary.c_str(), 0);
  return {};
}

enum class Placement { Replace, NeverReplace };

// Puts the bytes under one of `names`, all in one folder, by way of a complete temporary file
// written once: renamed over the first name (Replace), or given the first name that nothing has
// (NeverReplace). The folder is flushed so that the name lasts; on failure the temporary file
// goes again. Gives the name it took.
FileResult<std::filesystem::path> write_through_temporary(
    const std::vector<std::filesystem::path>& names, const ByteSource& bytes, Placement placement) {
  if (names.empty()) {
    return os_failure(OsError{EINVAL});
  }
  auto folder = open_folder(folder_of(names.front()));
  if (!folder) {
    return os_failure(folder.error());
  }
  auto temporary = write_temporary(*folder, names.front().filename().string(), bytes);
  if (!temporary) {
    return os_failure(temporary.error());
  }
  OsError error{EEXIST};
  for (const std::filesystem::path& name : names) {
    const std::string file_name = name.filename().string();
    const FileStatus named = placement == Placement::Replace
                                 ? rename_over(*folder, *temporary, file_name)
                                 : take_free_name(*folder, *temporary, file_name);
    if (named) {
      ::fsync(folder->native());
      return name;
    }
    error = named.error();
    if (placement == Placement::Replace || !error.already_exists()) {
      break;
    }
  }
  ::unlinkat(folder->native(), temporary->c_str(), 0);
  return os_failure(error);
}

}  // namespace

void FileHandle::reset() {
  if (valid()) {
    ::close(release());
  }
}

FileStatus FileHandle::close() {
  // POSIX leaves a descriptor closed even when close fails, so it is never retried.
  if (valid() && ::close(release()) != 0) {
    return os_failure(last_os_error());
  }
  return {};
}

std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

std::string utf8_text(const std::filesystem::path& path) {
  return path.native();
}

FileResult<FileHandle> open_file(const std::filesystem::path& path, OpenMode mode,
                                 Permissions permissions) {
  int flags = 0;
  switch (mode) {
    case OpenMode::Read:
      return open_regular_for_reading(path);
    case OpenMode::Append:
      flags = O_WRONLY | O_APPEND | O_CREAT;
      break;
    case OpenMode::CreateOrTruncate:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::Lock:
      flags = O_RDWR | O_CREAT | O_NOFOLLOW;
      break;
  }
  return open_at(AT_FDCWD, path.c_str(), flags, creation_mode(permissions));
}

FileResult<std::size_t> read_some(const FileHandle& file, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(file.native(), data, size);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      return os_failure(last_os_error());
    }
  }
}

FileStatus write_all(const FileHandle& file, std::string_view bytes, std::size_t* written) {
  const std::size_t total = bytes.size();
  if (written != nullptr) {
    *written = 0;
  }
  while (!bytes.empty()) {
    const ssize_t put = file.is_socket()
                            ? ::send(file.native(), bytes.data(), bytes.size(), MSG_NOSIGNAL)
                            : ::write(file.native(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return os_failure(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    if (written != nullptr) {
      *written = total - bytes.size();
    }
  }
  return {};
}

const FileHandle& standard_output() {
  static const auto* output = new FileHandle(FileHandle::adopt(STDOUT_FILENO));
  return *output;
}

FileResult<std::size_t> read_some_at(const FileHandle& file, std::uint64_t offset, char* data,
                                     std::size_t size) {
  for (;;) {
    const ssize_t got = ::pread(file.native(), data, size, static_cast<off_t>(offset));
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      return os_failure(last_os_error());
    }
  }
}

FileResult<std::uint64_t> file_size(const FileHandle& file) {
  struct stat info {};
  if (::fstat(file.native(), &info) != 0) {
    return os_failure(last_os_error());
  }
  return static_cast<std::uint64_t>(info.st_size);
}

FileResult<FileStamp> file_stamp(const FileHandle& file) {
  struct stat info {};
  if (::fstat(file.native(), &info) != 0) {
    return os_failure(last_os_error());
  }
  return FileStamp{
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

FileResult<bool> try_lock(const FileHandle& file) {
  if (::flock(file.native(), LOCK_EX | LOCK_NB) == 0) {
    return true;
  }
  if (errno == EWOULDBLOCK) {
    return false;
  }
  return os_failure(last_os_error());
}

FileStatus check_may_write(const std::filesystem::path& path) {
  // The effective ids, as open() uses them (the real ids are what plain access() asks about).
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) {
    return {};
  }
  const OsError error = last_os_error();
  if (error.is_missing()) {
    return {};
  }
  return os_failure(error);
}

FileStatus replace_file_durably(const std::filesystem::path& target, const ByteSource& bytes) {
  if (auto writable = check_may_write(target); !writable) {
    return writable;
  }
  if (auto replaced = write_through_temporary({target}, bytes, Placement::Replace); !replaced) {
    return os_failure(replaced.error());
  }
  return {};
}

FileResult<std::filesystem::path> create_file_durably(
    const std::vector<std::filesystem::path>& names, std::string_view bytes) {
  return write_through_temporary(names, bytes_of(bytes), Placement::NeverReplace);
}

FileResult<std::filesystem::path> write_new_file_beside(const std::filesystem::path& base,
                                                        std::string_view suffix,
                                                        std::string_view bytes) {
  auto folder = open_folder(folder_of(base));
  if (!folder) {
    return os_failure(folder.error());
  }
  const std::string stem = base.filename().string() + std::string(suffix);
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string name = attempt == 0 ? stem : fmt::format("{}-{}", stem, attempt);
    auto file = open_at(folder->native(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL,
                        creation_mode(Permissions::OwnerOnly));
    if (!file) {
      if (file.error().code == EEXIST) {
        continue;
      }
      return os_failure(file.error());
    }
    if (auto written = write_durably(*file, bytes_of(bytes)); !written) {
      file->reset();
      ::unlinkat(folder->native(), name.c_str(), 0);
      return os_failure(written.error());
    }
    ::fsync(folder->native());
    return base.parent_path() / name;
  }
  return os_failure(OsError{EEXIST});
}

FileStatus create_folders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return os_failure(OsError{error.value()});
  }
  return {};
}

FileStatus remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) {
    return os_failure(last_os_error());
  }
  return {};
}

}  // namespace quillet::files
