// The file layer on Windows: wide Win32 calls on HANDLEs, so paths keep every character and bytes
// go to the file unchanged (the C runtime's text mode would turn LF into CR LF).
#include "files/file_access.hpp"

#include <windows.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "base/wide_text.hpp"

namespace quillet::files {
namespace {

constexpr int kMaxNameAttempts = 1000;
constexpr int kMaxReplaceAttempts = 100;
constexpr DWORD kReplaceRetryMilliseconds = 10;
// Readers and appenders let others read, write, rename and delete the file meanwhile, as on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OsError last_error() {
  return OsError{static_cast<int>(GetLastError())};
}

FileResult<FileHandle> create_file(const std::filesystem::path& path, DWORD access, DWORD share,
                                   DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return os_failure(last_error());
  }
  return FileHandle::adopt(handle);
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A file on disk, opened for reading; a pipe or a device opens but is refused before anything is
// read or waited for. A folder cannot be opened as a file at all (access denied, as Windows
// says).
FileResult<FileHandle> open_disk_file_for_reading(const std::filesystem::path& path) {
  auto file = create_file(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  if (!file) {
    return file;
  }
  if (GetFileType(file->native()) != FILE_TYPE_DISK) {
    return os_failure(OsError{ERROR_INVALID_FUNCTION});
  }
  return file;
}

// Writes, flushes to disk and closes.
FileStatus write_durably(FileHandle& file, const ByteSource& bytes) {
  if (auto written = bytes([&file](std::string_view part) { return write_all(file, part); });
      !written) {
    return written;
  }
  if (!FlushFileBuffers(file.native())) {
    return os_failure(last_error());
  }
  return file.close();
}

// A fresh name for this process's temporary files, so that concurrent saves never share one.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  static std::atomic<unsigned long> counter{0};
  return target.parent_path() / utf8_path(fmt::format(".{}.{}-{}.tmp", utf8_text(target.filename()),
                                                      GetCurrentProcessId(), counter.fetch_add(1)));
}

// The bytes in a new file under the first of the names `name_for(attempt)` gives that nobody has
// taken, flushed to disk; removed again on failure.
template <class NameFor>
FileResult<std::filesystem::path> write_new_file(NameFor name_for, const ByteSource& bytes) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::filesystem::path path = name_for(attempt);
    auto file = create_file(path, GENERIC_WRITE, 0, CREATE_NEW);
    if (!file) {
      if (file.error().already_exists()) {
        continue;
      }
      return os_failure(file.error());
    }
    if (auto written = write_durably(*file, bytes); !written) {
      file->reset();
      DeleteFileW(path.c_str());
      return os_failure(written.error());
    }
    return path;
  }
  return os_failure(OsError{ERROR_FILE_EXISTS});
}

}  // namespace

void FileHandle::reset() {
  if (valid()) {
    CloseHandle(release());
  }
}

FileStatus FileHandle::close() {
  if (valid() && !CloseHandle(release())) {
    return os_failure(last_error());
  }
  return {};
}

std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(utf8_to_wide(text));
}

std::string utf8_text(const std::filesystem::path& path) {
  return wide_to_utf8(path.native());
}

FileResult<FileHandle> open_file(const std::filesystem::path& path, OpenMode mode,
                                 Permissions /*permissions*/) {
  // A new file takes the access rules its folder hands down; under the user's profile, where the
  // program keeps its files, those already leave other users out.
  switch (mode) {
    case OpenMode::Read:
      return open_disk_file_for_reading(path);
    case OpenMode::Append:
      // Append-only access: every write lands at the end, whoever else writes the file.
      return create_file(path, FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, OPEN_ALWAYS);
    case OpenMode::CreateOrTruncate:
      return create_file(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    case OpenMode::Lock:
      return create_file(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  }
  return os_failure(OsError{ERROR_INVALID_PARAMETER});
}

FileResult<std::size_t> read_some(const FileHandle& file, char* data, std::size_t size) {
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  DWORD got = 0;
  if (!ReadFile(file.native(), data, chunk, &got, nullptr)) {
    // A pipe whose writer has gone is at its end.
    if (GetLastError() == ERROR_BROKEN_PIPE) {
      return 0;
    }
    return os_failure(last_error());
  }
  return static_cast<std::size_t>(got);
}

FileStatus write_all(const FileHandle& file, std::string_view bytes, std::size_t* written) {
  const std::size_t total = bytes.size();
  if (written != nullptr) {
    *written = 0;
  }
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    DWORD put = 0;
    if (!WriteFile(file.native(), bytes.data(), chunk, &put, nullptr)) {
      return os_failure(last_error());
    }
    bytes.remove_prefix(put);
    if (written != nullptr) {
      *written = total - bytes.size();
    }
  }
  return {};
}

const FileHandle& standard_output() {
  // A windowed program has no console: the handle is then missing and every write fails.
  static const auto* output = new FileHandle(FileHandle::adopt(GetStdHandle(STD_OUTPUT_HANDLE)));
  return *output;
}

FileResult<std::size_t> read_some_at(const FileHandle& file, std::uint64_t offset, char* data,
                                     std::size_t size) {
  const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(file.native(), data, chunk, &got, &at)) {
    // A synchronous read from the end on says so as an error.
    if (GetLastError() == ERROR_HANDLE_EOF) {
      return 0;
    }
    return os_failure(last_error());
  }
  return static_cast<std::size_t>(got);
}

FileResult<std::uint64_t> file_size(const FileHandle& file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.native(), &size)) {
    return os_failure(last_error());
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

FileResult<FileStamp> file_stamp(const FileHandle& file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.native(), &info)) {
    return os_failure(last_error());
  }
  return FileStamp{(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   static_cast<std::int64_t>(
                       (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                       info.ftLastWriteTime.dwLowDateTime)};
}

FileResult<bool> try_lock(const FileHandle& file) {
  OVERLAPPED whole{};
  if (LockFileEx(file.native(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                 MAXDWORD, &whole)) {
    return true;
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION) {
    return false;
  }
  return os_failure(last_error());
}

FileStatus check_may_write(const std::filesystem::path& path) {
  // A read-only file is what refuses a write; Wine would let the rename replace one, so ask.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return os_failure(OsError{ERROR_ACCESS_DENIED});
  }
  return {};
}

FileStatus replace_file_durably(const std::filesystem::path& target, const ByteSource& bytes) {
  if (auto writable = check_may_write(target); !writable) {
    return writable;
  }
  auto temporary = write_new_file([&](int) { return temporary_beside(target); }, bytes);
  if (!temporary) {
    return os_failure(temporary.error());
  }
  // Write-through: the rename is on disk when the call returns, so there is no folder to flush.
  // A reader that has the file open (the engine, for a moment) holds the rename off; wait it out
  // for a while rather than fail the save.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(temporary->c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    const OsError error = last_error();
    const bool held = error.code == ERROR_ACCESS_DENIED || error.code == ERROR_SHARING_VIOLATION;
    if (!held || attempt >= kMaxReplaceAttempts || is_folder(target)) {
      DeleteFileW(temporary->c_str());
      return os_failure(error);
    }
    Sleep(kReplaceRetryMilliseconds);
  }
}

FileResult<std::filesystem::path> create_file_durably(
    const std::vector<std::filesystem::path>& names, std::string_view bytes) {
  if (names.empty()) {
    return os_failure(OsError{ERROR_INVALID_PARAMETER});
  }
  auto temporary = write_new_file([&](int) { return temporary_beside(names.front()); },
                                  [bytes](const BytePut& put) { return put(bytes); });
  if (!temporary) {
    return os_failure(temporary.error());
  }
  // Without MOVEFILE_REPLACE_EXISTING a move fails when anything has the name; write-through
  // puts it on disk before the call returns.
  OsError error{ERROR_ALREADY_EXISTS};
  for (const std::filesystem::path& name : names) {
    if (MoveFileExW(temporary->c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return name;
    }
    error = last_error();
    if (!error.already_exists()) {
      break;
    }
  }
  DeleteFileW(temporary->c_str());
  return os_failure(error);
}

FileResult<std::filesystem::path> write_new_file_beside(const std::filesystem::path& base,
                                                        std::string_view suffix,
                                                        std::string_view bytes) {
  const std::string stem = utf8_text(base.filename()) + std::string(suffix);
  return write_new_file(
      [&](int attempt) {
        return base.parent_path() /
               utf8_path(attempt == 0 ? stem : fmt::format("{}-{}", stem, attempt));
      },
      [bytes](const BytePut& put) { return put(bytes); });
}

FileStatus create_folders(const std::filesystem::path& folder) {
  if (folder.empty() || is_folder(folder)) {
    return {};
  }
  if (CreateDirectoryW(folder.c_str(), nullptr)) {
    return {};
  }
  OsError error = last_error();
  if (error.code == ERROR_PATH_NOT_FOUND) {
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
      if (auto made = create_folders(parent); !made) {
        // A file stands where a folder on the way should be: for this folder that is a path not
        // found, as POSIX says "not a directory", rather than the parent's "already exists".
        return os_failure(made.error().code == ERROR_ALREADY_EXISTS ? error : made.error());
      }
      if (CreateDirectoryW(folder.c_str(), nullptr)) {
        return {};
      }
      error = last_error();
    }
  }
  // Someone else may have made it meanwhile.
  if (error.code == ERROR_ALREADY_EXISTS && is_folder(folder)) {
    return {};
  }
  return os_failure(error);
}

FileStatus remove_file(const std::filesystem::path& path) {
  if (!DeleteFileW(path.c_str())) {
    return os_failure(last_error());
  }
  return {};
}

}  // namespace quillet::files
