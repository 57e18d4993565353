/*
 * Commits a checked CSV import: the current list is backed up, loaded again, and each stored
 * trigger's first place indexed. Each row is then added as a new snippet when its trigger is
 * unknown, overwrites that snippet's content and tag when the user chose "replace", or is counted
 * as skipped. The list is saved once at the end and the counts answer as JSON.
 */
#include "commands/commit_import.hpp"

#include <fmt/format.h>

#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "data/snippet_store.hpp"
#include "io/import_backup.hpp"
#include "log/logging.hpp"

namespace quillet {

namespace {

std::unordered_set<std::string_view> replace_set(const ConflictDecisionList& decisions) {
  std::unordered_set<std::string_view> triggers;
  for (const ConflictDecision& decision : decisions) {
    // Only the exact text "replace" counts; a trigger with several decisions is replaced if any of
    // them says so.
    if (decision.action == "replace") {
      triggers.insert(decision.trigger);
    }
  }
  return triggers;
}

// Each stored trigger with the place of its first snippet. Taken before any row is merged:
// rows added by this import neither enter it nor move what is in it.
std::unordered_map<std::string, std::size_t> first_places(const SnippetList& list) {
  std::unordered_map<std::string, std::size_t> places;
  places.reserve(list.size());
  for (std::size_t at = 0; at < list.size(); ++at) {
    // try_emplace keeps the first place when a trigger is stored twice, so a replacement touches
    // only the earliest of those snippets.
    places.try_emplace(list[at].trigger, at);
  }
  return places;
}

}  // namespace

void write_answer_json(const CommitResult& result, std::string& out) {
  fmt::format_to(std::back_inserter(out), R"({{"total":{},"added":{},"replaced":{},"skipped":{}}})",
                 result.total, result.added, result.replaced, result.skipped);
}

Result<CommitResult> commit_import(const App& app, const CsvItemList& items,
                                   const ConflictDecisionList& decisions) {
  if (auto backup = backup_before_import(app, load_snippets(app)); !backup) {
    log::error(log::kTargetCommands, "📦 备份失败: {}", backup.error());
  }
  SnippetList list = load_snippets(app);
  const auto replacing = replace_set(decisions);
  const auto existing = first_places(list);

  CommitResult result;
  for (const CsvItem& row : items) {
    // Because existing never changes, two rows with the same new trigger are both added, and two
    // rows for a replaced trigger both overwrite it, the later one winning.
    const auto stored = existing.find(row.trigger);
    if (stored == existing.end()) {
      std::string now = now_unix_seconds(*app.clock);
      list.push_back(
          Snippet{new_snippet_id(*app.clock), row.trigger, row.content, row.tag, now, now});
      ++result.added;
    } else if (replacing.contains(row.trigger)) {
      Snippet& snippet = list[stored->second];
      snippet.content = row.content;
      snippet.tag = row.tag;
      snippet.updated_at = now_unix_seconds(*app.clock);
      ++result.replaced;
    } else {
      ++result.skipped;
    }
  }
  result.total = result.added + result.replaced;

  if (auto saved = save_snippets(app, list); !saved) {
    return failure(std::move(saved.error()));
  }
  log::info(log::kTargetCommands, "📥 commit 完成: 新增{} 替换{} 跳过{}", result.added,
            result.replaced, result.skipped);
  return result;
}

}  // namespace quillet
