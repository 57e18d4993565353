// The strict reader of snippet lists (RFC 8259 JSON, UTF-8 checked). An element is an object
// with each of the six field names exactly once and string values (other keys skipped with
// their values, numbers of any size included), or an array of exactly six strings; anything
// else makes the whole list an error. Values nest at most kSnippetReaderMaxDepth deep (the
// list is the first level, a snippet the second, and so on down to a number or string).
#pragma once

#include <cstddef>
#include <string_view>

#include "base/result.hpp"
#include "data/snippet.hpp"

namespace quillet {

// Blanks, one array of snippets, blanks, end of text. The error text is for developers only.
Result<SnippetList> read_snippet_list(std::string_view text);

inline constexpr std::size_t kSnippetReaderMaxDepth = 1024;

// Readable bytes the reader may look at past the end of the text without copying it.
inline constexpr std::size_t kSnippetReaderPadding = 64;

// As read_snippet_list, for text followed in memory by kSnippetReaderPadding readable bytes.
Result<SnippetList> read_padded_snippet_list(std::string_view text);

// Whether read_padded_snippet_list would accept the text, without copying any of it.
Status check_padded_snippet_list(std::string_view text);

}  // namespace quillet
