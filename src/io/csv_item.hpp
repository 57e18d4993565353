// The records that an import hands back and forth between the page and the native side:
// the rows of a scanned CSV file and the user's answer for each conflicting row.
#pragma once

#include <string>
#include <vector>

namespace quillet {

// One row of an import file. `tag` is the column "描述".
struct CsvItem {
  std::string trigger;
  std::string tag;
  std::string content;

  bool operator==(const CsvItem&) const = default;
};

// Only the action "replace" has an effect; anything else leaves the stored snippet alone.
struct ConflictDecision {
  std::string trigger;
  std::string action;

  bool operator==(const ConflictDecision&) const = default;
};

using CsvItemList = std::vector<CsvItem>;
using ConflictDecisionList = std::vector<ConflictDecision>;

}  // namespace quillet
