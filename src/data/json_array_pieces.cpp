#include "data/json_array_pieces.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace quillet {
namespace {

// Read at most this much at a time, so that the buffer holds about a piece and a read.
constexpr std::size_t kReadBytes = std::size_t{1} << 20;
constexpr std::size_t kSmallestBuffer = 4096;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

struct JsonArrayPieces::State {
  enum class Phase { Before, Inside, Done };

  Source source;
  std::size_t piece_bytes;
  std::size_t padding;

  // The bytes read and not yet given out, from the slot before the current piece's elements;
  // `padding` readable bytes follow `capacity`.
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;
  std::size_t filled = 0;
  std::size_t begin = 0;  // where the current piece's elements start; data[begin - 1] is free
  std::size_t scan = 0;   // the next byte to look at

  Phase phase = Phase::Before;
  bool in_string = false;
  int depth = 0;
  bool first = true;

  void allocate(std::size_t size) {
    auto grown = std::make_unique_for_overwrite<char[]>(size + padding);
    if (filled > 0) {
      std::memcpy(grown.get(), data.get(), filled);
    }
    data = std::move(grown);
    capacity = size;
  }

  // Moves the bytes still needed to the front (from `keep`), makes room and reads more; false
  // at the end of the text. Positions at or after `keep` move with the bytes.
  Result<bool> read_more(std::size_t keep) {
    std::memmove(data.get(), data.get() + keep, filled - keep);
    filled -= keep;
    begin = begin >= keep ? begin - keep : 0;
    scan -= keep;
    // A piece longer than the buffer (one long snippet) makes it grow.
    if (capacity - filled < std::min(kReadBytes / 2, capacity / 2 + 1)) {
      allocate(std::max(capacity * 2, kSmallestBuffer));
    }
    const std::size_t room = std::min(capacity - filled, kReadBytes);
    auto got = source(data.get() + filled, room);
    if (!got) {
      return failure(std::move(got.error()));
    }
    filled += *got;
    return *got > 0;
  }

  // Looks through the bytes read for the comma or bracket that ends the current piece.
  // Gives where it is, or none when more must be read first.
  Result<std::optional<std::size_t>> find_end() {
    std::size_t at = scan;
    while (at < filled) {
      if (in_string) {
        const auto* quote =
            static_cast<const char*>(std::memchr(data.get() + at, '"', filled - at));
        if (quote == nullptr) {
          at = filled;
          break;
        }
        const std::size_t q = static_cast<std::size_t>(quote - data.get());
        // The string's own opening quote ends the run of backslashes at the latest.
        std::size_t backslashes = 0;
        while (data[q - 1 - backslashes] == '\\') {
          ++backslashes;
        }
        in_string = backslashes % 2 == 1;
        at = q + 1;
        continue;
      }
      const char c = data[at];
      if (c == '"') {
        in_string = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) {
          if (c != ']') {
            return failure(std::string("the array is closed by a brace"));
          }
          scan = at;
          return std::optional<std::size_t>(at);
        }
      } else if (c == ',' && depth == 1 && at - begin >= piece_bytes) {
        scan = at;
        return std::optional<std::size_t>(at);
      }
      ++at;
    }
    scan = at;
    return std::optional<std::size_t>();
  }

  // After the closing bracket at `end`: only blanks, to the end of the text.
  Status check_rest(std::size_t& end) {
    for (;;) {
      if (!std::all_of(data.get() + end + 1, data.get() + filled, is_blank)) {
        return failure(std::string("text follows the array"));
      }
      filled = end + 1;
      scan = end;
      const std::size_t keep = begin - 1;
      auto more = read_more(keep);
      end -= keep;
      if (!more) {
        return failure(std::move(more.error()));
      }
      if (!*more) {
        return {};
      }
    }
  }
};

JsonArrayPieces::JsonArrayPieces(Source source, std::size_t size_hint, std::size_t piece_bytes,
                                 std::size_t padding)
    : state_(std::make_unique<State>()) {
  state_->source = std::move(source);
  state_->piece_bytes = piece_bytes;
  state_->padding = padding;
  // A short text fits at once, with a byte to spare for learning that it has ended.
  const std::size_t most = std::max(piece_bytes, kReadBytes) + kReadBytes;
  state_->allocate(std::clamp(size_hint + 1, kSmallestBuffer, most));
}

JsonArrayPieces::~JsonArrayPieces() = default;

Result<JsonArrayPieces::Piece> JsonArrayPieces::next() {
  State& s = *state_;
  if (s.phase == State::Phase::Done) {
    return failure(std::string("the array has ended"));
  }
  for (;;) {
    if (s.phase == State::Phase::Before) {
      while (s.scan < s.filled && is_blank(s.data[s.scan])) {
        ++s.scan;
      }
      if (s.scan < s.filled) {
        if (s.data[s.scan] != '[') {
          return failure(std::string("the text is not an array"));
        }
        s.phase = State::Phase::Inside;
        s.depth = 1;
        s.begin = ++s.scan;
        continue;
      }
    } else {
      auto end = s.find_end();
      if (!end) {
        return failure(std::move(end.error()));
      }
      if (*end) {
        std::size_t at = **end;
        const bool last = s.depth == 0;
        if (last) {
          if (auto rest = s.check_rest(at); !rest) {
            return failure(std::move(rest.error()));
          }
        }
        s.data[s.begin - 1] = '[';
        s.data[at] = ']';
        Piece piece{std::string_view(s.data.get() + s.begin - 1, at - s.begin + 2), s.first, last};
        s.first = false;
        if (last) {
          s.phase = State::Phase::Done;
        } else {
          s.begin = at + 1;
          s.scan = at + 1;
        }
        return piece;
      }
    }
    // Before the array the blanks read are dropped; inside it the current piece is kept.
    const std::size_t keep = s.phase == State::Phase::Before ? s.scan : s.begin - 1;
    auto more = s.read_more(keep);
    if (!more) {
      return failure(std::move(more.error()));
    }
    if (!*more) {
      return failure(std::string(s.phase == State::Phase::Before
                                     ? "the text is not an array"
                                     : "the text ends inside the array"));
    }
  }
}

}  // namespace quillet
