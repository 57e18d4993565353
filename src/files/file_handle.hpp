// The one handle of an open file (or socket) in the program, closed when it goes. On Linux it
// holds a descriptor; a Windows build holds a HANDLE in its place.
#pragma once

#include "files/file_result.hpp"

namespace quillet::files {

class FileHandle {
 public:
#ifdef _WIN32
  using Native = void*;  // HANDLE
  // INVALID_HANDLE_VALUE; a pointer made from an integer cannot be constexpr.
  static inline const Native kNone = reinterpret_cast<Native>(-1);
#else
  using Native = int;
  static constexpr Native kNone = -1;
#endif

  FileHandle() = default;
  // Takes over an open file. A socket is adopted as one, so that writing to it can never raise
  // SIGPIPE (see write_all).
  static FileHandle adopt(Native native) {
    return FileHandle(native, false);
  }
  static FileHandle adopt_socket(Native native) {
    return FileHandle(native, true);
  }

  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool valid() const {
    return native_ != kNone;
  }
  Native native() const {
    return native_;
  }
  bool is_socket() const {
    return socket_;
  }

  // Gives the handle up without closing it.
  Native release();
  // Closes now, ignoring errors; nothing happens without a handle.
  void reset();
  // Closes now and reports a failed close (some file systems report a delayed write error only
  // here).
  FileStatus close();

 private:
  FileHandle(Native native, bool socket) : native_(native), socket_(socket) {}

  Native native_ = kNone;
  bool socket_ = false;
};

}  // namespace quillet::files
