// The second half of a CSV import: back up the store as CSV, then add the rows with a new
// trigger and replace the stored snippets the user chose to replace; all else is skipped.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "commands/conflict_decision.hpp"
#include "io/csv_item.hpp"
#include "platform/app.hpp"

namespace quillet {

struct CommitResult {
  std::uint64_t total = 0;  // added + replaced
  std::uint64_t added = 0;
  std::uint64_t replaced = 0;
  std::uint64_t skipped = 0;

  bool operator==(const CommitResult&) const = default;
};

void write_answer_json(const CommitResult& result, std::string& out);

// A failed backup is logged and the import goes on; a failed save answers the save's error.
Result<CommitResult> commit_import(const App& app, const CsvItemList& items,
                                   const ConflictDecisionList& decisions);

}  // namespace quillet
