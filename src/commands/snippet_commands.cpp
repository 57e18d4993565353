/*
 * Each change runs through rewrite_snippets with three callbacks: a reset, one call per stored
 * snippet that passes on what to keep through `put`, and a closing call whose error becomes the
 * command's result. Each command keeps its state in the locals its lambdas capture.
 */
#include "commands/snippet_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "data/snippet_store.hpp"

namespace quillet {

StoredSnippets get_snippets(const App& app) {
  return StoredSnippets::open(app);
}

Result<Snippet> add_snippet(const App& app, std::string trigger, std::string content,
                            std::string tag) {
  bool taken = false;
  std::optional<Snippet> added;
  const Status saved = rewrite_snippets(
      app, SnippetRewrite{
               [&] { taken = false; },
               [&](const SnippetView& stored, const SnippetSink& put) {
                 // Any stored snippet with the same trigger, byte for byte, sets `taken`; every
                 // stored snippet is passed on unchanged.
                 taken = taken || stored.trigger == trigger;
                 put(stored);
               },
               [&](const SnippetSink& put) -> Status {
                 if (taken) {
                   return failure(fmt::format("触发词 '{}' 已存在", trigger));
                 }
                 // The reset does not clear `added`, so if the pass runs again it writes the same
                 // id and times.
                 if (!added) {
                   std::string now = now_unix_seconds(*app.clock);
                   added = Snippet{new_snippet_id(*app.clock), trigger, content, tag, now, now};
                 }
                 // The new snippet goes after all stored ones.
                 put(view_of(*added));
                 return {};
               },
           });
  if (!saved) {
    return failure(saved.error());
  }
  return std::move(*added);
}

Result<Snippet> update_snippet(const App& app, std::string_view id, std::string trigger,
                               std::string content, std::string tag) {
  bool used_elsewhere = false;
  std::optional<Snippet> changed;
  std::optional<std::string> now;
  const Status saved = rewrite_snippets(
      app, SnippetRewrite{
               [&] {
                 used_elsewhere = false;
                 changed.reset();
               },
               [&](const SnippetView& stored, const SnippetSink& put) {
                 // Only a snippet under another id counts against the trigger. With a:x and b:y,
                 // changing a to y is refused, but changing a to x is not.
                 used_elsewhere = used_elsewhere || (stored.id != id && stored.trigger == trigger);
                 // After the first match, later snippets with the same id are passed on unchanged.
                 if (changed || stored.id != id) {
                   put(stored);
                   return;
                 }
                 if (!now) {
                   now = now_unix_seconds(*app.clock);
                 }
                 // The id and created_at are kept, and the update time is read once and reused.
                 changed = Snippet{std::string(stored.id),         trigger, content, tag,
                                   std::string(stored.created_at), *now};
                 put(view_of(*changed));
               },
               [&](const SnippetSink&) -> Status {
                 if (used_elsewhere) {
                   return failure(fmt::format("触发词 '{}' 已被其他片段使用", trigger));
                 }
                 // This is checked after the trigger test, so a taken trigger is reported even for
                 // an unknown id.
                 if (!changed) {
                   return failure(std::string("未找到该片段"));
                 }
                 return {};
               },
           });
  if (!saved) {
    return failure(saved.error());
  }
  return std::move(*changed);
}

Status delete_snippet(const App& app, std::string_view id) {
  return rewrite_snippets(app, SnippetRewrite{
                                   {},
                                   [id](const SnippetView& stored, const SnippetSink& put) {
                                     if (stored.id != id) {
                                       put(stored);
                                     }
                                   },
                                   [](const SnippetSink&) -> Status { return {}; },
                               });
}

void remove_snippets_by_id(SnippetList& list, std::string_view id) {
  std::erase_if(list, [id](const Snippet& snippet) { return snippet.id == id; });
}

}  // namespace quillet
