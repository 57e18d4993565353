// The template CSV writer shared by the export and the pre-import backup, in the dialect of
// csv_dialect.hpp: byte-order mark, the header "触发词","描述","内容", one record per snippet
// (trigger, description, content), LF after every record, a field quoted only when it holds a
// comma, a quote, CR or LF.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "data/snippet.hpp"

namespace quillet {

// Creates or empties the file at path and writes the list in order. Logs one line on success and
// nothing on failure; a file that fails part-way stays as far as it was written.
Status write_snippets_csv(std::string_view path, const SnippetList& list);

// Writes the same bytes into a new file under the first of `names` (in one folder) that nothing
// has, never in place of anything: the file is there whole or not at all, also after a crash or
// on a full disk. Logs as write_snippets_csv, with the path written, and gives that path; fails
// with "无法创建文件: " and the system's text.
Result<std::filesystem::path> write_snippets_csv_to_new_file(
    const std::vector<std::filesystem::path>& names, const SnippetList& list);

}  // namespace quillet
