#include "log/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.hpp"

namespace quillet::log {

Result<LogFile> LogFile::open(std::filesystem::path path) {
  LogFile file(std::move(path));
  if (auto opened = file.open_file(); !opened) {
    return failure(opened.error());
  }
  if (file.size_counter_ >= kMaxLogFileBytes) {
    if (auto renewed = file.renew(); !renewed) {
      return failure(renewed.error());
    }
  }
  return file;
}

LogFile::LogFile(LogFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      size_counter_(other.size_counter_),
      pending_(std::move(other.pending_)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    close_file();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    size_counter_ = other.size_counter_;
    pending_ = std::move(other.pending_);
  }
  return *this;
}

LogFile::~LogFile() {
  close_file();
}

void LogFile::close_file() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

Status LogFile::open_file() {
  // The log holds the triggers the user typed: readable by the user alone.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return failure(last_os_error_text());
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const std::string error = last_os_error_text();
    ::close(fd);
    return failure(error);
  }
  fd_ = fd;
  size_counter_ = static_cast<std::uint64_t>(info.st_size);
  return {};
}

Status LogFile::renew() {
  close_file();
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    return failure(last_os_error_text());
  }
  return open_file();
}

Status LogFile::append(std::string_view line) {
  pending_.append(line);
  if (fd_ < 0) {
    if (auto opened = open_file(); !opened) {
      return opened;
    }
  }
  if (size_counter_ != 0 && size_counter_ + pending_.size() > kMaxLogFileBytes) {
    if (auto renewed = renew(); !renewed) {
      return renewed;
    }
  }
  std::size_t written = 0;
  while (written < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + written, pending_.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      const std::string error = last_os_error_text();
      // What did reach the file counts; only the rest stays pending.
      size_counter_ += written;
      pending_.erase(0, written);
      return failure(error);
    }
    written += static_cast<std::size_t>(n);
  }
  size_counter_ += written;
  pending_.clear();
  return {};
}

}  // namespace quillet::log
