// The snippet record every module handles, new snippet ids, Unix-seconds timestamps and copies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class Clock;

// Field order is the order in memory, in snippets.json and in command results.
struct Snippet {
  std::string id;
  std::string trigger;
  std::string content;
  std::string tag;
  std::string created_at;
  std::string updated_at;

  bool operator==(const Snippet&) const = default;
};

using SnippetList = std::vector<Snippet>;

// A snippet's six texts where they already are (a record, or the stored file as it is read),
// for passing a snippet on without copying it; valid only as long as what it points into.
struct SnippetView {
  std::string_view id;
  std::string_view trigger;
  std::string_view content;
  std::string_view tag;
  std::string_view created_at;
  std::string_view updated_at;
};

SnippetView view_of(const Snippet& snippet);
Snippet snippet_of(const SnippetView& view);

// "<milliseconds since 1970>-<four digits>", the digits drawn uniformly from 0 to 9999 by the
// calling thread's own generator. A clock before 1970 counts as 1970 ("0-NNNN").
std::string new_snippet_id(const Clock& clock);

// Whole seconds since 1970 in decimal; "0" before 1970.
std::string now_unix_seconds(const Clock& clock);

Snippet clone_snippet(const Snippet& snippet);
SnippetList clone_snippet_list(const SnippetList& list);

// The id text for a given millisecond count and random number (0 to 9999).
std::string format_snippet_id(std::uint64_t unix_millis, unsigned number);

}  // namespace quillet
