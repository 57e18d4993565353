// The template CSV writer shared by the export and the pre-import backup, in the dialect of
// csv_dialect.hpp: byte-order mark, the header "触发词","描述","内容", one record per snippet
// (trigger, description, content), LF after every record, a field quoted only when it holds a
// comma, a quote, CR or LF.
#pragma once

#include <string_view>

#include "data/snippet.hpp"
#include "platform/result.hpp"

namespace quillet {

// Creates or empties the file at path and writes the list in order. Logs one line on success and
// nothing on failure; a file that fails part-way stays as far as it was written.
Status write_snippets_csv(std::string_view path, const SnippetList& list);

}  // namespace quillet
