/*
 * Wraps POSIX descriptors: FileDescriptor owns one and closes it when destroyed, while InputFile
 * and OutputFile are opened through one helper that adds O_CLOEXEC and retries on EINTR. A read
 * returns what one read call gives; a write loops until every byte is out. Failures carry the OS
 * error text.
 */
#include "io/posix_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.hpp"

namespace quillet {

namespace {

Result<FileDescriptor> open_file(const std::string& path, int flags) {
  int fd = -1;
  do {
    // The mode matters only with O_CREAT and is further reduced by the process umask.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return failure(last_os_error_text());
  }
  return FileDescriptor(fd);
}

}  // namespace

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The old descriptor moves into a temporary that closes it at the end of the block; the
    // self-check keeps a self-move from closing its own descriptor.
    FileDescriptor old(std::exchange(fd_, std::exchange(other.fd_, -1)));
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Result<InputFile> InputFile::open(const std::string& path) {
  return open_file(path, O_RDONLY).map([](FileDescriptor fd) { return InputFile(std::move(fd)); });
}

Result<std::size_t> InputFile::read(char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_.get(), data, size);
    if (got >= 0) {
      // 0 means end of file; a short count is returned as it is, so callers loop for more.
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      return failure(last_os_error_text());
    }
  }
}

Result<OutputFile> OutputFile::create(const std::string& path) {
  return open_file(path, O_WRONLY | O_CREAT | O_TRUNC).map([](FileDescriptor fd) {
    return OutputFile(std::move(fd));
  });
}

Status OutputFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd_.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return failure(last_os_error_text());
    }
    // write may take fewer bytes than asked; the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

}  // namespace quillet
