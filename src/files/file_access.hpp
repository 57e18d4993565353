// The program's one file layer: every file it reads or writes goes through these calls, each with
// the promise stated beside it. Errors are the system's (base/os_error.hpp). The Linux side is
// linux_file_access.cpp, the Windows side win32_file_access.cpp; the build picks one.
//
// Paths are std::filesystem::path: native text on Linux, UTF-16 on Windows, where each call
// passes them to the wide Win32 functions. Text that names a file comes in as UTF-8 through
// utf8_path, never through the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_handle.hpp"
#include "files/file_result.hpp"

namespace quillet::files {

// A path from UTF-8 text, and the UTF-8 text of a path (for names, messages and answers).
std::filesystem::path utf8_path(std::string_view text);
std::string utf8_text(const std::filesystem::path& path);

enum class OpenMode {
  Read,              // an existing regular file, for reading; never waits on a pipe or device
                     // of that name: anything else is refused as read_regular_file does
  Append,            // for appending, created when missing; shared with other programs that
                     // read, write or delete it meanwhile
  CreateOrTruncate,  // created, or emptied, for writing
  Lock,              // read and write, created when missing, never through a symbolic link: a
                     // file that exists to be locked (try_lock)
};

// Who may use a file that the call creates. An existing file keeps its own permissions.
enum class Permissions {
  Default,    // as the user's file-creation mask allows
  OwnerOnly,  // the user alone
};

// Opens the file. Nothing is flushed to disk on the way: a writer that needs its bytes to
// survive a crash uses replace_file_durably or write_new_file_beside instead.
FileResult<FileHandle> open_file(const std::filesystem::path& path, OpenMode mode,
                                 Permissions permissions = Permissions::Default);

// Up to `size` bytes; 0 at the end of the file. Interrupted reads are retried.
FileResult<std::size_t> read_some(const FileHandle& file, char* data, std::size_t size);

// Up to `size` bytes from `offset` on, as read_some; reading a file from two places in turn needs
// no seek in between. A read from here may move where read_some stands.
FileResult<std::size_t> read_some_at(const FileHandle& file, std::uint64_t offset, char* data,
                                     std::size_t size);

// Every byte, through short writes and interruptions. On failure the bytes before it may have
// reached the file: `written`, when given, tells how many did (also on success). A socket's
// closed peer is the error EPIPE, never the signal SIGPIPE.
FileStatus write_all(const FileHandle& file, std::string_view bytes,
                     std::size_t* written = nullptr);

// The process's standard output, open for the whole run and never closed.
const FileHandle& standard_output();

// The file's current length in bytes.
FileResult<std::uint64_t> file_size(const FileHandle& file);

// What tells whether an open file has been written since: its length and the time of its last
// change (in the system's own units).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;

  bool operator==(const FileStamp&) const = default;
};

FileResult<FileStamp> file_stamp(const FileHandle& file);

// Whether a file that is open (for reading) keeps the file in its place from being replaced: on
// Windows a rename over it fails while it is open; elsewhere the open file stays readable as it
// was, and the name takes the new one.
#ifdef _WIN32
inline constexpr bool kOpenFilesHoldTheirName = true;
#else
inline constexpr bool kOpenFilesHoldTheirName = false;
#endif

// Takes the exclusive lock on a file opened with OpenMode::Lock, without waiting: false when
// another process holds it. The lock ends with the handle.
FileResult<bool> try_lock(const FileHandle& file);

// A file's bytes, followed in memory by at least the requested number of readable padding
// bytes. The buffer can be read into again; it grows only when a file does not fit.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;  // bytes that fit before the padding
  std::size_t padding = 0;

  std::string_view view() const { return {data.get(), size}; }
};

// Reads a regular file whole into `into`. Never blocks on a pipe or device of that name: the
// file is opened without waiting, and anything but a regular file is refused (EISDIR for a
// folder, EINVAL for any other kind). A file that grows while it is read is read to its end.
FileStatus read_regular_file(const std::filesystem::path& path, std::size_t padding,
                             FileBytes& into);

// Whether this user may write over the file, as opening it for writing would decide
// (permissions, a read-only file system): the system's error, such as EACCES, when not. A file
// that does not exist yet may be written.
FileStatus check_may_write(const std::filesystem::path& path);

// The bytes of a file to write, made a part at a time: the function hands each part to `put` in
// order and gives put's first failure (or a failure of its own), else success. It may be called
// again from the start when a first way of writing the file fails.
using BytePut = std::function<FileStatus(std::string_view part)>;
using ByteSource = std::function<FileStatus(const BytePut& put)>;

// Replaces `target` with `bytes` so that every reader sees either the old or the new file whole,
// also across a crash or a power cut: the bytes go to a temporary file in the same folder, which
// is flushed to disk and renamed over the target, and then the folder is flushed so that the
// rename lasts. On failure the old file is untouched and nothing is left behind. An existing
// target's permissions carry over; a new one gets the default permissions. A target that this
// user may not write (check_may_write) is refused and stays as it is, although the folder would
// allow the rename. A failed flush of the folder is not reported: the new file is in place by
// then. A failure of the source leaves the old file as it was.
FileStatus replace_file_durably(const std::filesystem::path& target, const ByteSource& bytes);

inline FileStatus replace_file_durably(const std::filesystem::path& target,
                                       std::string_view bytes) {
  return replace_file_durably(target, [bytes](const BytePut& put) { return put(bytes); });
}

// Creates a file holding `bytes` under the first of `names` (paths in one folder) that nothing
// has, never in place of anything: the file appears whole under that name, flushed to disk with
// its folder, or not at all, also across a crash, a kill or a full disk (the bytes go to a
// temporary file in the folder first, as replace_file_durably does, and only once for all the
// names). A name taken by a file, a folder or a link is passed over; when all are, the error is
// one whose already_exists() holds. On failure nothing is left behind. The new file gets the
// default permissions. Gives the name it took.
FileResult<std::filesystem::path> create_file_durably(
    const std::vector<std::filesystem::path>& names, std::string_view bytes);

// Writes `bytes` to a new file "<base><suffix>" beside `base`, never over an existing file (a
// counter is added when the name is taken), readable by the user alone, flushed to disk with
// its folder before it returns. On failure nothing is left behind. Gives the new file's path.
FileResult<std::filesystem::path> write_new_file_beside(const std::filesystem::path& base,
                                                        std::string_view suffix,
                                                        std::string_view bytes);

// Creates the folder and its missing parents; an existing folder is success.
FileStatus create_folders(const std::filesystem::path& folder);

// Removes the file (a symbolic link itself, not what it points to). A missing file is the error
// whose is_missing() holds.
FileStatus remove_file(const std::filesystem::path& path);

}  // namespace quillet::files
