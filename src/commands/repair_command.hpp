// The duplicate-id repair: the first snippet with an id keeps it, every later one with the same
// id gets a new id. Nothing else changes; the whole list is saved even when no id was renewed.
#pragma once

#include <string>

#include "base/result.hpp"
#include "platform/app.hpp"

namespace quillet {

// Gives the summary text (also logged), or the save's error text.
Result<std::string> repair_data(const App& app);

}  // namespace quillet
