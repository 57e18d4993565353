#include "data/snippet_reader.hpp"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "data/json_array_pieces.hpp"
#include "data/json_numbers.hpp"
#include "data/json_writer.hpp"

namespace quillet {
namespace {

static_assert(kSnippetReaderMaxDepth == simdjson::DEFAULT_MAX_DEPTH);

constexpr std::size_t kFieldCount = std::size(kSnippetFields);

// Index of the field with this (decoded) name, or kFieldCount for any other key. The six names
// differ in length or first letter, so at most one full comparison is made.
std::size_t field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const std::string_view name = kSnippetFields[i].name;
    if (name.size() == key.size() && name.front() == key.front() && name == key) {
      return i;
    }
  }
  return kFieldCount;
}

// The six texts of one snippet in field order, still inside the parsed document.
using SnippetTexts = std::array<std::string_view, kFieldCount>;

Status read_snippet_object(simdjson::dom::object object, SnippetTexts& texts) {
  bool seen[kFieldCount] = {};
  for (const auto [key, value] : object) {
    const std::size_t index = field_index(key);
    if (index == kFieldCount) {
      continue;  // an unknown key; the parser has already checked its value
    }
    if (seen[index]) {
      return failure(fmt::format("key \"{}\" appears twice", key));
    }
    seen[index] = true;
    if (value.get_string().get(texts[index]) != simdjson::SUCCESS) {
      return failure(fmt::format("key \"{}\" has a value that is not a string", key));
    }
  }
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (!seen[i]) {
      return failure(fmt::format("key \"{}\" is missing", kSnippetFields[i].name));
    }
  }
  return {};
}

Status read_snippet_array(simdjson::dom::array array, SnippetTexts& texts) {
  std::size_t count = 0;
  for (const auto element : array) {
    if (count == kFieldCount) {
      return failure("an array snippet has more than six elements");
    }
    if (element.get_string().get(texts[count]) != simdjson::SUCCESS) {
      return failure("an array snippet holds a value that is not a string");
    }
    ++count;
  }
  if (count != kFieldCount) {
    return failure("an array snippet has fewer than six elements");
  }
  return {};
}

Status read_snippet(simdjson::dom::element value, SnippetTexts& texts) {
  simdjson::dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    return read_snippet_object(object, texts);
  }
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    return read_snippet_array(array, texts);
  }
  return failure("a snippet is neither an object nor an array");
}

// The texts in field order, as one view.
SnippetView view_of_texts(const SnippetTexts& texts) {
  return {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]};
}

// Parses one piece ("[" elements "]", padded). A number too large for the parser's types makes
// it parse again with its numbers as zeros: the list keeps none of them.
simdjson::simdjson_result<simdjson::dom::element> parse_piece(simdjson::dom::parser& parser,
                                                              std::string_view piece,
                                                              std::string& plain) {
  auto document = parser.parse(piece.data(), piece.size(), false);
  if (document.error() == simdjson::NUMBER_ERROR) {
    plain.assign(piece);
    if (zero_json_numbers(plain)) {
      document = parser.parse(plain);
    }
  }
  return document;
}

}  // namespace

struct SnippetListReader::State {
  State(Source source, std::size_t size_hint, std::size_t piece_bytes)
      : pieces(std::move(source), size_hint, piece_bytes, simdjson::SIMDJSON_PADDING) {}

  JsonArrayPieces pieces;
  simdjson::dom::parser parser;
  std::string plain;         // a piece with its numbers as zeros
  std::size_t position = 0;  // snippets read so far
  bool ended = false;
};

SnippetListReader::SnippetListReader(Source source, std::size_t size_hint, std::size_t piece_bytes)
    : state_(std::make_unique<State>(std::move(source), size_hint, piece_bytes)) {}

SnippetListReader::~SnippetListReader() = default;

Result<bool> SnippetListReader::next(const Visitor& visit) {
  State& s = *state_;
  if (s.ended) {
    return false;
  }
  auto piece = s.pieces.next();
  if (!piece) {
    return failure(std::move(piece.error()));
  }
  simdjson::dom::array elements;
  if (const auto error = parse_piece(s.parser, piece->text, s.plain).get_array().get(elements);
      error != simdjson::SUCCESS) {
    return failure(std::string(simdjson::error_message(error)));
  }
  // Only an empty list has a piece without elements; elsewhere one is missing between commas.
  if (elements.size() == 0 && !(piece->first && piece->last)) {
    return failure(fmt::format("snippet {}: an element is missing", s.position));
  }
  for (const auto element : elements) {
    SnippetTexts texts;
    if (auto read = read_snippet(element, texts); !read) {
      return failure(fmt::format("snippet {}: {}", s.position, read.error()));
    }
    visit(view_of_texts(texts));
    ++s.position;
  }
  s.ended = piece->last;
  return !s.ended;
}

Status SnippetListReader::read_to_end(const Visitor& visit) {
  for (;;) {
    auto more = next(visit);
    if (!more) {
      return failure(std::move(more.error()));
    }
    if (!*more) {
      return {};
    }
  }
}

SnippetListReader::Source text_source(std::string_view text, std::size_t most_a_call) {
  return [text, most_a_call, at = std::size_t{0}](char* into,
                                                  std::size_t room) mutable -> Result<std::size_t> {
    const std::size_t count = std::min({room, most_a_call, text.size() - at});
    std::memcpy(into, text.data() + at, count);
    at += count;
    return count;
  };
}

Result<SnippetList> SnippetListReader::read_list() {
  SnippetList list;
  if (auto read = read_to_end([&](const SnippetView& view) { list.push_back(snippet_of(view)); });
      !read) {
    return failure(std::move(read.error()));
  }
  return list;
}

Result<SnippetList> read_snippet_list(std::string_view text, std::size_t piece_bytes) {
  return SnippetListReader(text_source(text), text.size(), piece_bytes).read_list();
}

}  // namespace quillet
