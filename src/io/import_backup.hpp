// The CSV copy of the whole store written into the data folder before an import changes it.
#pragma once

#include <string>

#include "base/result.hpp"
#include "data/snippet.hpp"
#include "platform/app.hpp"

namespace quillet {

// Writes list to "backup_before_import_<unix seconds>.csv" in the data folder (a second backup
// in the same second replaces the first) and gives its full path, or the writer's error text.
Result<std::string> backup_before_import(const App& app, const SnippetList& list);

}  // namespace quillet
