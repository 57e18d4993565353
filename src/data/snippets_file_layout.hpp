// The text of snippets.json: "[]" for no snippets, else one field per line with two-space
// indentation, line feeds only and no line feed after the closing bracket (2 + 8n lines).
#pragma once

#include <string>

#include "data/json_writer.hpp"
#include "data/snippet.hpp"

namespace quillet {

// The punctuation of that text, for writing it a snippet at a time (SnippetListWriter).
inline constexpr SnippetLayout kSnippetsFileLayout{"[\n",  ",\n", "\n]", "  {\n",
                                                   "    ", ": ",  ",\n", "\n  }"};

std::string render_snippets_file(const SnippetList& list);

// The same text in place of what `out` held, in its memory when that is large enough.
void render_snippets_file(const SnippetList& list, std::string& out);

}  // namespace quillet
