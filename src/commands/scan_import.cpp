/*
 * Reads a picked CSV file and sorts its rows against the stored triggers without changing
 * anything; write_answer_json turns the result into the answer's JSON object.
 */
#include "commands/scan_import.hpp"

#include <fmt/format.h>

#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "commands/command_answer.hpp"
#include "data/snippet_store.hpp"
#include "io/import_csv.hpp"
#include "log/logging.hpp"
#include "platform/dialogs.hpp"

namespace quillet {

void write_answer_json(const ScanResult& result, std::string& out) {
  out += R"({"items":)";
  write_answer_json(result.items, out);
  out += R"(,"conflicts":)";
  write_answer_json(result.conflicts, out);
  // The doubled brace is fmt's escape for the single brace that closes the object.
  fmt::format_to(std::back_inserter(out), R"(,"new_count":{}}})", result.new_count);
}

Result<ScanResult> scan_import(const App& app) {
  const auto picked = app.dialogs->pick_file("CSV 文件", {"csv"});
  if (!picked) {
    return failure("已取消");
  }
  auto rows = parse_import_csv(picked->string());
  if (!rows) {
    return failure(std::move(rows.error()));
  }
  const SnippetList stored = load_snippets(app);
  // One lookup per row, so a large file against a large store stays linear.
  std::unordered_set<std::string_view> stored_triggers;
  stored_triggers.reserve(stored.size());
  for (const Snippet& snippet : stored) {
    stored_triggers.insert(snippet.trigger);
  }
  ScanResult result;
  for (const CsvItem& row : *rows) {
    // Only stored triggers are in the set, so two file rows that share a new trigger both count as
    // new.
    if (stored_triggers.contains(row.trigger)) {
      result.conflicts.push_back(row);
    } else {
      ++result.new_count;
    }
  }
  // The conflicts were copied before this move, so the move does not affect them.
  result.items = std::move(*rows);
  log::info(log::kTargetCommands, "📥 scan: 总数{} 新增{} 冲突{}", result.items.size(),
            result.new_count, result.conflicts.size());
  return result;
}

}  // namespace quillet
