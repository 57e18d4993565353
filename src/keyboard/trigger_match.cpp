#include "keyboard/trigger_match.hpp"

#include <string>

#include "text/unicode_text.hpp"

namespace quillet {

const Snippet* find_trigger_match(const SnippetList& snippets, std::string_view word) {
  const std::string lower_word = text::to_lower_case(word);
  std::string lower_trigger;
  for (const Snippet& snippet : snippets) {
    text::to_lower_case(snippet.trigger, lower_trigger);
    if (lower_trigger == lower_word) {
      return &snippet;
    }
  }
  return nullptr;
}

}  // namespace quillet
