// The strict reader of snippet lists (RFC 8259 JSON, UTF-8 checked). An element is an object
// with each of the six field names exactly once and string values (other keys skipped with
// their values, numbers of any size included), or an array of exactly six strings; anything
// else makes the whole list an error. Values nest at most kSnippetReaderMaxDepth deep (the
// list is the first level, a snippet the second, and so on down to a number or string).
//
// A list is read a run of elements at a time, each checked as it comes, so that a long list is
// never whole in memory unless its reader keeps it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.hpp"
#include "data/snippet.hpp"

namespace quillet {

inline constexpr std::size_t kSnippetReaderMaxDepth = 1024;

// About how many bytes of the text are checked at a time.
inline constexpr std::size_t kSnippetReaderPieceBytes = std::size_t{1} << 20;

class SnippetListReader {
 public:
  // Gives up to `room` more bytes of the text into `into`, 0 at its end.
  using Source = std::function<Result<std::size_t>(char* into, std::size_t room)>;
  using Visitor = std::function<void(const SnippetView&)>;

  // `size_hint` is the text's expected length, for the first buffer's size.
  explicit SnippetListReader(Source source, std::size_t size_hint = 0,
                             std::size_t piece_bytes = kSnippetReaderPieceBytes);
  ~SnippetListReader();
  SnippetListReader(const SnippetListReader&) = delete;
  SnippetListReader& operator=(const SnippetListReader&) = delete;

  // Reads and checks the next run of elements and gives each of its snippets to `visit`, in
  // order; a view lasts until the call returns. True while more may follow, false once the
  // list has ended (the blanks after it included). An error, for developers only, when the text
  // is not a snippet list or the source failed; snippets visited before it were of a list that
  // does not count.
  Result<bool> next(const Visitor& visit);

  // Reads the rest of the list, as next() does.
  Status read_to_end(const Visitor& visit);

  // The rest of the list as records of their own.
  Result<SnippetList> read_list();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A source of the text, `most_a_call` bytes at the most a call; the text must outlast it.
SnippetListReader::Source text_source(std::string_view text,
                                      std::size_t most_a_call = static_cast<std::size_t>(-1));

// Blanks, one array of snippets, blanks, end of text. The error text is for developers only.
Result<SnippetList> read_snippet_list(std::string_view text,
                                      std::size_t piece_bytes = kSnippetReaderPieceBytes);

}  // namespace quillet
