#include "log/log_file.hpp"

#include <utility>

#include "files/file_access.hpp"

namespace quillet::log {

Result<LogFile> LogFile::open(std::filesystem::path path) {
  Result<LogFile> file = open_without_renewal(std::move(path));
  if (!file) {
    return file;
  }
  if (auto renewed = file->apply_start_rule(); !renewed) {
    return failure(renewed.error());
  }
  return file;
}

Result<LogFile> LogFile::open_without_renewal(std::filesystem::path path) {
  LogFile file(std::move(path));
  if (auto opened = file.open_file(); !opened) {
    return failure(opened.error());
  }
  return file;
}

Status LogFile::apply_start_rule() {
  if (size_counter_ < kMaxLogFileBytes) {
    return {};
  }
  return renew();
}

Status LogFile::open_file() {
  // The log holds the triggers the user typed: readable by the user alone.
  auto file = files::open_file(path_, files::OpenMode::Append, files::Permissions::OwnerOnly);
  if (!file) {
    return failure(file.error());
  }
  auto size = files::file_size(*file);
  if (!size) {
    return failure(size.error());
  }
  file_ = std::move(*file);
  size_counter_ = *size;
  return {};
}

Status LogFile::renew() {
  file_.reset();
  if (auto removed = files::remove_file(path_); !removed && !removed.error().is_missing()) {
    return failure(removed.error());
  }
  return open_file();
}

Status LogFile::append(std::string_view line) {
  pending_.append(line);
  if (!file_.valid()) {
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
  const files::FileStatus wrote = files::write_all(file_, pending_, &written);
  // What did reach the file counts; only the rest stays pending.
  size_counter_ += written;
  pending_.erase(0, written);
  if (!wrote) {
    return failure(wrote.error());
  }
  return {};
}

}  // namespace quillet::log
