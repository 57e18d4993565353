/*
 * Copies the gaps between matches and the replacement into a new string, then moves that string
 * over text.
 */
#include "text/replace_all.hpp"

namespace quillet::text {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // An empty from would match at the same index forever.
  if (from.empty()) {
    return;
  }
  std::size_t found = text.find(from);
  if (found == std::string::npos) {
    return;
  }
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;
  while (found != std::string::npos) {
    result.append(text, copied, found - copied);
    result.append(to);
    copied = found + from.size();
    found = text.find(from, copied);
  }
  result.append(text, copied);
  text = std::move(result);
}

}  // namespace quillet::text
