// Which stored snippet a typed word expands to: the first, in file order, whose trigger equals
// the word under the Unicode lower-case mapping.
#pragma once

#include <string_view>

#include "data/snippet.hpp"

namespace quillet {

// The hit, pointing into snippets, or null for a miss.
const Snippet* find_trigger_match(const SnippetList& snippets, std::string_view word);

}  // namespace quillet
