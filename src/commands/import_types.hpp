// The rows of a CSV import and the user's answers for conflicting rows.
#pragma once

#include <string>

namespace quillet {

struct CsvItem {
  std::string trigger, tag, content;
  bool operator==(const CsvItem&) const = default;
};

struct ConflictDecision {
  std::string trigger, action;
};

}  // namespace quillet
