// Drives the snippet-list reader with arbitrary bytes. Besides crashes and sanitizer reports it
// checks that every list it accepts survives writing and reading again, in both layouts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/json_writer.hpp"
#include "data/snippet_reader.hpp"
#include "data/snippets_file_layout.hpp"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void require_round_trip(const quillet::SnippetList& list, const std::string& text) {
  auto again = quillet::read_snippet_list(text);
  require(again.has_value() && *again == list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto list = quillet::read_snippet_list(text);

  // The reader that skips the copy, and the check that builds no list, must agree with it.
  std::string padded(text);
  padded.reserve(padded.size() + quillet::kSnippetReaderPadding);
  auto padded_list = quillet::read_padded_snippet_list(padded);
  require(list.has_value() == padded_list.has_value());
  require(list.has_value() == quillet::check_padded_snippet_list(padded).has_value());
  if (!list) {
    return 0;
  }
  require(*list == *padded_list);

  std::string compact;
  quillet::write_snippet_list_json(*list, compact);
  require_round_trip(*list, compact);
  require_round_trip(*list, quillet::render_snippets_file(*list));
  return 0;
}
