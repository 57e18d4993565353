#include "data/snippet_reader.hpp"

#include <fmt/format.h>
#include <simdjson.h>
#include <array>

#include "data/json_numbers.hpp"
#include "data/json_writer.hpp"
#include "data/spare_slot.hpp"

namespace quillet {
namespace {

static_assert(kSnippetReaderPadding >= simdjson::SIMDJSON_PADDING);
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

// When `out` is given, each snippet's strings are made once, at their final size; a check alone
// copies no text.
Status read_parsed_list(simdjson::simdjson_result<simdjson::dom::element> document,
                        SnippetList* out) {
  simdjson::dom::array top;
  if (const auto error = document.get_array().get(top); error != simdjson::SUCCESS) {
    return failure(error == simdjson::INCORRECT_TYPE ? std::string("the text is not an array")
                                                     : simdjson::error_message(error));
  }
  if (out != nullptr) {
    out->reserve(top.size());
  }
  std::size_t position = 0;
  for (const auto element : top) {
    SnippetTexts texts;
    if (auto read = read_snippet(element, texts); !read) {
      return failure(fmt::format("snippet {}: {}", position, read.error()));
    }
    if (out != nullptr) {
      out->push_back(Snippet{std::string(texts[0]), std::string(texts[1]), std::string(texts[2]),
                             std::string(texts[3]), std::string(texts[4]), std::string(texts[5])});
    }
    ++position;
  }
  return {};
}

// A parser keeps its buffers for the next document. Never destroyed: a thread may still be
// loading while the process exits.
SpareSlot<simdjson::dom::parser>& spare_parser() {
  static auto* slot = new SpareSlot<simdjson::dom::parser>;
  return *slot;
}

Status read_with_spare_parser(std::string_view text, bool copy_text, SnippetList* out) {
  auto parser = spare_parser().take();
  auto document = parser->parse(text.data(), text.size(), copy_text);
  if (document.error() == simdjson::NUMBER_ERROR) {
    // Maybe only a number the parser cannot represent; the list keeps none of them.
    std::string plain(text);
    if (zero_json_numbers(plain)) {
      document = parser->parse(plain);
    }
  }
  auto read = read_parsed_list(document, out);
  spare_parser().give_back(std::move(parser));
  return read;
}

Result<SnippetList> list_or_error(std::string_view text, bool copy_text) {
  SnippetList list;
  if (auto read = read_with_spare_parser(text, copy_text, &list); !read) {
    return failure(std::move(read.error()));
  }
  return list;
}

}  // namespace

Result<SnippetList> read_padded_snippet_list(std::string_view text) {
  return list_or_error(text, false);
}

Result<SnippetList> read_snippet_list(std::string_view text) {
  return list_or_error(text, true);
}

Status check_padded_snippet_list(std::string_view text) {
  return read_with_spare_parser(text, false, nullptr);
}

}  // namespace quillet
