#include "keyboard/key_text_case.hpp"

#include "text/unicode_text.hpp"

namespace quillet {

bool key_text_is_uppercase(const std::optional<std::string>& text) {
  if (!text || text->empty()) {
    return false;
  }
  const auto first_byte = static_cast<unsigned char>(text->front());
  // The hook calls this for every character key; ASCII needs no property lookup.
  if (first_byte < 0x80) {
    return first_byte >= 'A' && first_byte <= 'Z';
  }
  const std::optional<char32_t> first = text::first_character(*text);
  return first && text::has_uppercase_property(*first);
}

}  // namespace quillet
