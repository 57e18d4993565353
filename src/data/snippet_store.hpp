// snippets.json in the per-user data folder: the one copy of the snippet list. Every reader
// loads the whole file again and every change saves the whole list; nothing is cached.
#pragma once

#include <filesystem>

#include "base/result.hpp"
#include "data/snippet.hpp"

namespace quillet {

struct App;

// The roaming application-data folder plus "com.quillet.app"; when that folder cannot be
// obtained, the same folder plus "quillet" if a second ask finds it, else the relative folder
// "quillet". Created with its parents when it cannot be inspected (a failure is ignored).
std::filesystem::path data_dir(const App& app);

std::filesystem::path snippets_file_path(const App& app);

// The stored list in file order; the empty list when the file is missing, unreadable or not
// a snippet list. Never writes and never reports.
SnippetList load_snippets(const App& app);

// Replaces the file with the whole list in its pretty layout, atomically. A file that exists
// but is not a readable snippet list is first kept beside it as
// "snippets.json.unreadable-<unix seconds>". A file this user may not write is refused, as
// writing over it would be (EACCES), and nothing is written. The error is the system's text.
Status save_snippets(const App& app, const SnippetList& list);

}  // namespace quillet
