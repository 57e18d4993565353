#include "backends/win32/page_port_file.hpp"

#include <charconv>
#include <string>
#include <system_error>

#include "files/file_access.hpp"

namespace quillet {

std::optional<int> read_page_port(const std::filesystem::path& file) {
  files::FileBytes bytes;
  if (!files::read_regular_file(file, 0, bytes)) {
    return std::nullopt;
  }
  const std::string_view text = bytes.view();
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
    return std::nullopt;
  }
  return port;
}

Status write_page_port(const std::filesystem::path& file, int port) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  if (files::FileStatus written = files::replace_file_durably(file, std::to_string(port));
      !written) {
    return failure(written.error());
  }
  return {};
}

}  // namespace quillet
