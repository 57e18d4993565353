/*
 * Builds snippet ids and Unix-seconds timestamps from a Clock, and converts between owning records
 * and borrowed views. Both ids and timestamps go through one helper that counts whole units since
 * 1970 and turns earlier instants into 0. An id adds a number from the calling thread's generator.
 * view_of borrows the record's strings, so the view must not outlive the record, while snippet_of
 * copies every text into a new record.
 */
#include "data/snippet.hpp"

#include <fmt/format.h>
#include <chrono>

#include "data/snippet_id_random.hpp"
#include "platform/clock.hpp"

namespace quillet {
namespace {

// Whole units since 1970, rounded down; 0 for any instant before 1970.
template <class Unit>
std::uint64_t whole_units_since_1970(const Clock& clock) {
  // floor rounds toward negative infinity, so 1999 ms counts as 1 s, not 2.
  const auto count = std::chrono::floor<Unit>(clock.now().time_since_epoch()).count();
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

}  // namespace

std::string format_snippet_id(std::uint64_t unix_millis, unsigned number) {
  // The number is zero-padded to four digits: 5000 ms and 42 give "5000-0042".
  return fmt::format("{}-{:04}", unix_millis, number);
}

std::string new_snippet_id(const Clock& clock) {
  const std::uint64_t millis = whole_units_since_1970<std::chrono::milliseconds>(clock);
  // uniform_below rejects biased draws, so the number is uniform over 0 to 9999.
  return format_snippet_id(millis, uniform_below(thread_snippet_id_random(), kSnippetIdNumbers));
}

std::string now_unix_seconds(const Clock& clock) {
  return fmt::format("{}", whole_units_since_1970<std::chrono::seconds>(clock));
}

SnippetView view_of(const Snippet& snippet) {
  return {snippet.id,  snippet.trigger,    snippet.content,
          snippet.tag, snippet.created_at, snippet.updated_at};
}

Snippet snippet_of(const SnippetView& view) {
  return {std::string(view.id),  std::string(view.trigger),    std::string(view.content),
          std::string(view.tag), std::string(view.created_at), std::string(view.updated_at)};
}

Snippet clone_snippet(const Snippet& snippet) {
  return snippet;
}

SnippetList clone_snippet_list(const SnippetList& list) {
  return list;
}

}  // namespace quillet
