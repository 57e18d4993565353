#include "commands/snippet_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "data/snippet_store.hpp"

namespace quillet {

SnippetList get_snippets(const App& app) {
  return load_snippets(app);
}

Result<Snippet> add_snippet(const App& app, std::string trigger, std::string content,
                            std::string tag) {
  SnippetList list = load_snippets(app);
  const bool taken = std::any_of(list.begin(), list.end(),
                                 [&](const Snippet& stored) { return stored.trigger == trigger; });
  if (taken) {
    return failure(fmt::format("触发词 '{}' 已存在", trigger));
  }
  std::string now = now_unix_seconds(*app.clock);
  Snippet snippet{
      new_snippet_id(*app.clock), std::move(trigger), std::move(content), std::move(tag), now, now};
  list.push_back(snippet);
  if (auto saved = save_snippets(app, list); !saved) {
    return failure(std::move(saved.error()));
  }
  return snippet;
}

Result<Snippet> update_snippet(const App& app, std::string_view id, std::string trigger,
                               std::string content, std::string tag) {
  SnippetList list = load_snippets(app);
  const bool used_elsewhere = std::any_of(list.begin(), list.end(), [&](const Snippet& stored) {
    return stored.id != id && stored.trigger == trigger;
  });
  if (used_elsewhere) {
    return failure(fmt::format("触发词 '{}' 已被其他片段使用", trigger));
  }
  auto target = std::find_if(list.begin(), list.end(),
                             [&](const Snippet& stored) { return stored.id == id; });
  if (target == list.end()) {
    return failure(std::string("未找到该片段"));
  }
  target->trigger = std::move(trigger);
  target->content = std::move(content);
  target->tag = std::move(tag);
  target->updated_at = now_unix_seconds(*app.clock);
  Snippet changed = *target;
  if (auto saved = save_snippets(app, list); !saved) {
    return failure(std::move(saved.error()));
  }
  return changed;
}

Status delete_snippet(const App& app, std::string_view id) {
  SnippetList list = load_snippets(app);
  remove_snippets_by_id(list, id);
  return save_snippets(app, list);
}

void remove_snippets_by_id(SnippetList& list, std::string_view id) {
  std::erase_if(list, [id](const Snippet& snippet) { return snippet.id == id; });
}

}  // namespace quillet
