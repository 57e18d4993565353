// Plain files for the CSV reader and writer, with the system's error texts on failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.hpp"

namespace quillet {

// An open file descriptor, closed when destroyed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A file opened for reading.
class InputFile {
 public:
  static Result<InputFile> open(const std::string& path);

  // Up to size bytes; 0 at the end of the file.
  Result<std::size_t> read(char* data, std::size_t size);

 private:
  explicit InputFile(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
};

// A file created, or emptied, for writing.
class OutputFile {
 public:
  static Result<OutputFile> create(const std::string& path);

  // All of bytes, or the error of the write that failed (earlier bytes may have reached the file).
  Status write_all(std::string_view bytes);

 private:
  explicit OutputFile(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
};

}  // namespace quillet
