// What a file handle does the same way on every system; closing it is the system's own.
#include "files/file_handle.hpp"

#include <utility>

namespace quillet::files {

FileHandle::FileHandle(FileHandle&& other) noexcept
    : native_(std::exchange(other.native_, kNone)), socket_(other.socket_) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    reset();
    native_ = std::exchange(other.native_, kNone);
    socket_ = other.socket_;
  }
  return *this;
}

FileHandle::~FileHandle() {
  reset();
}

FileHandle::Native FileHandle::release() {
  return std::exchange(native_, kNone);
}

}  // namespace quillet::files
