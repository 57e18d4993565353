// The user's answer for one import row whose trigger is already stored.
#pragma once

#include <string>
#include <vector>

namespace quillet {

// Only the action "replace" has an effect; anything else leaves the stored snippet alone.
struct ConflictDecision {
  std::string trigger;
  std::string action;

  bool operator==(const ConflictDecision&) const = default;
};

using ConflictDecisionList = std::vector<ConflictDecision>;

}  // namespace quillet
