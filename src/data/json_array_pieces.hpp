// The text of one JSON array, read from a source a part at a time and cut between its elements
// into pieces of about a given size, each made a JSON array of its own ("[" elements "]") that a
// parser can take alone, so that a long array is never whole in memory. The cutting looks only
// at brackets, braces, commas and strings and checks nothing else: it is the parser's check of
// each piece that makes the whole valid, for an array whose pieces are all valid arrays with at
// least one element (or that is empty) is a valid array itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.hpp"

namespace quillet {

class JsonArrayPieces {
 public:
  // Gives up to `room` more bytes of the text into `into`, 0 at its end.
  using Source = std::function<Result<std::size_t>(char* into, std::size_t room)>;

  struct Piece {
    // "[" the elements "]", followed in memory by the padding's readable bytes; valid until the
    // next call.
    std::string_view text;
    bool first = false;  // no piece came before it
    bool last = false;   // the array ends with it
  };

  // A piece ends at the first comma between elements after `piece_bytes` bytes (0: at every
  // comma). `size_hint` is the text's expected length, for the first buffer's size.
  JsonArrayPieces(Source source, std::size_t size_hint, std::size_t piece_bytes,
                  std::size_t padding);
  ~JsonArrayPieces();
  JsonArrayPieces(const JsonArrayPieces&) = delete;
  JsonArrayPieces& operator=(const JsonArrayPieces&) = delete;

  // The next piece. An error when the text is not blanks, an array and blanks (as far as the
  // cutting can tell), or when the source fails; none may be asked for after the last.
  Result<Piece> next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quillet
