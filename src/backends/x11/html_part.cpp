#include "backends/x11/html_part.hpp"

#include <charconv>
#include <cstddef>
#include <optional>

namespace quillet::x11 {
namespace {

// The decimal value after "<name>:" in the header, which ends where the HTML begins.
std::optional<std::size_t> header_offset(std::string_view document, std::string_view name) {
  std::size_t at = 0;
  while ((at = document.find(name, at)) != std::string_view::npos) {
    const bool line_start = at == 0 || document[at - 1] == '\n';
    const std::size_t value_at = at + name.size();
    if (line_start && value_at < document.size() && document[value_at] == ':') {
      std::size_t value = 0;
      const char* first = document.data() + value_at + 1;
      const char* last = document.data() + document.size();
      const auto [end, error] = std::from_chars(first, last, value);
      if (error == std::errc() && end != first) {
        return value;
      }
      return std::nullopt;
    }
    at = value_at;
  }
  return std::nullopt;
}

}  // namespace

std::string html_part(std::string_view document) {
  const auto start = header_offset(document, "StartHTML");
  const auto end = header_offset(document, "EndHTML");
  if (!start || !end || *start > *end || *end > document.size()) {
    return std::string(document);
  }
  return std::string(document.substr(*start, *end - *start));
}

}  // namespace quillet::x11
