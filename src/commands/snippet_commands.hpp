// The commands that list, add, change and delete snippets. Each reads snippets.json afresh,
// and each change saves the whole list; the tests that refuse a change come before any write.
// None of them holds the list: it passes through a run of snippets at a time.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "data/snippet.hpp"
#include "data/snippet_store.hpp"
#include "platform/app.hpp"

namespace quillet {

// The stored list, checked; its answer is made as it is sent.
StoredSnippets get_snippets(const App& app);

// Refuses a trigger that is already stored (byte for byte).
Result<Snippet> add_snippet(const App& app, std::string trigger, std::string content,
                            std::string tag);

// Changes the first snippet with `id`. A trigger that a snippet with another id carries is
// refused, and that test comes before the search for `id`.
Result<Snippet> update_snippet(const App& app, std::string_view id, std::string trigger,
                               std::string content, std::string tag);

// Removes every snippet with `id`; an id that none carries is no error.
Status delete_snippet(const App& app, std::string_view id);

void remove_snippets_by_id(SnippetList& list, std::string_view id);

}  // namespace quillet
