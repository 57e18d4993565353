#include "data/snippet_reader.hpp"

#include <fmt/format.h>
#include <simdjson.h>

#include "data/json_writer.hpp"

namespace quillet {
namespace {

static_assert(kSnippetReaderPadding >= simdjson::SIMDJSON_PADDING);

constexpr std::size_t kFieldCount = std::size(kSnippetFields);

// Index of the field with this (decoded) name, or kFieldCount for any other key.
std::size_t field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (kSnippetFields[i].name == key) {
      return i;
    }
  }
  return kFieldCount;
}

Result<Snippet> read_snippet_object(simdjson::dom::object object) {
  Snippet snippet;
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
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
      return failure(fmt::format("key \"{}\" has a value that is not a string", key));
    }
    snippet.*kSnippetFields[index].member = text;
  }
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (!seen[i]) {
      return failure(fmt::format("key \"{}\" is missing", kSnippetFields[i].name));
    }
  }
  return snippet;
}

Result<Snippet> read_snippet_array(simdjson::dom::array array) {
  Snippet snippet;
  std::size_t count = 0;
  for (const auto element : array) {
    if (count == kFieldCount) {
      return failure("an array snippet has more than six elements");
    }
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS) {
      return failure("an array snippet holds a value that is not a string");
    }
    snippet.*kSnippetFields[count].member = text;
    ++count;
  }
  if (count != kFieldCount) {
    return failure("an array snippet has fewer than six elements");
  }
  return snippet;
}

Result<Snippet> read_snippet(simdjson::dom::element value) {
  simdjson::dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    return read_snippet_object(object);
  }
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    return read_snippet_array(array);
  }
  return failure("a snippet is neither an object nor an array");
}

Result<SnippetList> read_parsed_list(simdjson::simdjson_result<simdjson::dom::element> document) {
  simdjson::dom::array top;
  if (const auto error = document.get_array().get(top); error != simdjson::SUCCESS) {
    return failure(error == simdjson::INCORRECT_TYPE ? std::string("the text is not an array")
                                                     : simdjson::error_message(error));
  }
  SnippetList list;
  list.reserve(top.size());
  std::size_t position = 0;
  for (const auto element : top) {
    auto snippet = read_snippet(element);
    if (!snippet) {
      return failure(fmt::format("snippet {}: {}", position, snippet.error()));
    }
    list.push_back(std::move(*snippet));
    ++position;
  }
  return list;
}

}  // namespace

Result<SnippetList> read_padded_snippet_list(std::string_view text) {
  simdjson::dom::parser parser;
  return read_parsed_list(parser.parse(text.data(), text.size(), false));
}

Result<SnippetList> read_snippet_list(std::string_view text) {
  simdjson::dom::parser parser;
  return read_parsed_list(parser.parse(text.data(), text.size(), true));
}

}  // namespace quillet
