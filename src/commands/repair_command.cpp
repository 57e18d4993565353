/*
 * Renews repeated snippet ids: counts the ids carried more than once, gives every later carrier of
 * an id a fresh one in list order, saves the whole list and logs a summary.
 */
#include "commands/repair_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "data/snippet_store.hpp"
#include "log/logging.hpp"

namespace quillet {

namespace {

// The keys are views into the list's ids, so this must run before any id is replaced.
std::size_t count_repeated_ids(const SnippetList& list) {
  std::unordered_map<std::string_view, std::size_t> carriers;
  for (const Snippet& snippet : list) {
    ++carriers[snippet.id];
  }
  return static_cast<std::size_t>(std::count_if(
      carriers.begin(), carriers.end(), [](const auto& entry) { return entry.second >= 2; }));
}

}  // namespace

Result<std::string> repair_data(const App& app) {
  SnippetList list = load_snippets(app);
  const std::size_t total = list.size();
  // For ids a, a, a, b, b: groups is 2, and the loop below renews 3.
  const std::size_t groups = count_repeated_ids(list);

  // Renewed ids stay out of the set: the first carrier of an id always keeps it.
  std::unordered_set<std::string> seen;
  std::size_t fixed = 0;
  for (Snippet& snippet : list) {
    if (seen.contains(snippet.id)) {
      snippet.id = new_snippet_id(*app.clock);
      ++fixed;
    } else {
      seen.insert(snippet.id);
    }
  }

  // A failed save returns its error and logs nothing.
  if (auto saved = save_snippets(app, list); !saved) {
    return failure(std::move(saved.error()));
  }
  std::string summary = fmt::format(
      "数据修复完成：{} 条 → 无重复。修复了 {} 条重复 ID（原重复 {} 组）", total, fixed, groups);
  log::info(log::kTargetCommands, "🔧 {}", summary);
  return summary;
}

}  // namespace quillet
