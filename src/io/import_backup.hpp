// The CSV copy of the whole store written into the data folder before an import changes it.
#pragma once

#include <string>

#include "base/result.hpp"
#include "data/snippet.hpp"
#include "platform/app.hpp"

namespace quillet {

// Writes list to a new "backup_before_import_<unix seconds>.csv" in the data folder, whole or not
// at all; a backup within the same second as another takes the next free number, as exports do
// ("(1)", "(2)", ...), so that no backup ever replaces another. Gives its full path, or the
// writer's error text.
Result<std::string> backup_before_import(const App& app, const SnippetList& list);

}  // namespace quillet
