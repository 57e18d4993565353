// Export of the whole store into a new template CSV file in a folder the user picks, named after
// the moment of the export; an existing file is not overwritten while a numbered name is free.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "platform/app.hpp"

namespace quillet {

struct ExportResult {
  std::string path;  // the name of the file written, without its folder
  std::uint64_t count = 0;

  bool operator==(const ExportResult&) const = default;
};

void write_answer_json(const ExportResult& result, std::string& out);

// "已取消" when the picker is closed without a folder; else the result or the writer's error.
Result<ExportResult> export_snippets(const App& app);

}  // namespace quillet
