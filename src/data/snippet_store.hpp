// snippets.json in the per-user data folder: the one copy of the snippet list. Every reader
// loads the whole file again and every change saves the whole list; nothing is cached. The file
// is read a run of snippets at a time: a reader that needs no list of its own (the page's
// answer, a change that passes every other snippet through, a search) never holds it whole.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "base/result.hpp"
#include "data/snippet.hpp"
#include "data/snippet_reader.hpp"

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

// Gives every snippet of the stored list to `visit` in file order, as load_snippets would list
// them, without keeping them. False when the list is empty for being unreadable (`visit` may
// then have seen snippets that do not count); a missing file is the empty list.
bool visit_snippets(const App& app, const SnippetListReader::Visitor& visit);

// snippets.json as it was when opened and checked, to be read again from its start as often as
// needed without holding it. The file stays open: a save meanwhile (which puts a new file in
// its place) leaves it as it was.
class StoredSnippets {
 public:
  // Opens the file and checks the whole list, as load_snippets reads it.
  static StoredSnippets open(const App& app);

  // A reader of the list from its start; an unreadable or missing file reads as the empty list.
  // Its reads fail once the opened file has been written to since it was checked.
  std::unique_ptr<SnippetListReader> read() const;

 private:
  struct Opened;
  explicit StoredSnippets(std::shared_ptr<const Opened> opened);
  std::shared_ptr<const Opened> opened_;
};

// Replaces the file with the whole list in its pretty layout, atomically. A file that exists
// but is not a readable snippet list is first kept beside it as
// "snippets.json.unreadable-<unix seconds>". A file this user may not write is refused, as
// writing over it would be (EACCES), and nothing is written. The error is the system's text.
Status save_snippets(const App& app, const SnippetList& list);

// Gives a snippet to the new file.
using SnippetSink = std::function<void(const SnippetView&)>;

// A change of the stored list made in one pass over the file, for lists of any length: `pass`
// is given every stored snippet in file order (none when the file is missing or unreadable) and
// puts what the new list holds in its place (the same snippet, a changed one or nothing); then
// `finish` puts what follows the stored ones, or gives an error to leave the file as it was. An
// unreadable list shows only once it has been read through: `start` then begins the change
// again for the empty list. Saved as save_snippets saves (the unreadable file kept first).
struct SnippetRewrite {
  std::function<void()> start;
  std::function<void(const SnippetView& stored, const SnippetSink& put)> pass;
  std::function<Status(const SnippetSink& put)> finish;
};

Status rewrite_snippets(const App& app, const SnippetRewrite& rewrite);

}  // namespace quillet
