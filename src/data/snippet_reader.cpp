#include "data/snippet_reader.hpp"

#include <fmt/format.h>
#include <simdjson.h>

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

// Each reader below checks its value and, when `out` is given, fills it; a check alone copies
// no text.
void keep_text(Snippet* out, std::size_t field, std::string_view text) {
  if (out != nullptr) {
    out->*kSnippetFields[field].member = text;
  }
}

Status read_snippet_object(simdjson::dom::object object, Snippet* out) {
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
    keep_text(out, index, text);
  }
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (!seen[i]) {
      return failure(fmt::format("key \"{}\" is missing", kSnippetFields[i].name));
    }
  }
  return {};
}

Status read_snippet_array(simdjson::dom::array array, Snippet* out) {
  std::size_t count = 0;
  for (const auto element : array) {
    if (count == kFieldCount) {
      return failure("an array snippet has more than six elements");
    }
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS) {
      return failure("an array snippet holds a value that is not a string");
    }
    keep_text(out, count, text);
    ++count;
  }
  if (count != kFieldCount) {
    return failure("an array snippet has fewer than six elements");
  }
  return {};
}

Status read_snippet(simdjson::dom::element value, Snippet* out) {
  simdjson::dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    return read_snippet_object(object, out);
  }
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    return read_snippet_array(array, out);
  }
  return failure("a snippet is neither an object nor an array");
}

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
    Snippet* snippet = out != nullptr ? &out->emplace_back() : nullptr;
    if (auto read = read_snippet(element, snippet); !read) {
      return failure(fmt::format("snippet {}: {}", position, read.error()));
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
