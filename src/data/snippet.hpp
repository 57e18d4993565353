// The stored snippet record.
#pragma once

#include <string>
#include <vector>

namespace quillet {

struct Snippet {
  std::string id, trigger, content, tag, created_at, updated_at;
  bool operator==(const Snippet&) const = default;
};
using SnippetList = std::vector<Snippet>;

}  // namespace quillet
