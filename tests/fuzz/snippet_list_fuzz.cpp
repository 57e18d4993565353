// Drives the snippet-list reader with arbitrary bytes. Besides crashes and sanitizer reports it
// checks that its readings agree (whole, cut into pieces, without a list), that a list reads the
// same when its numbers are too large for any type (numbers are skipped, never kept), and that
// every list it accepts survives writing and reading again, in both layouts.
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

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The reading of `text`, after checking that reading it in small pieces fed a few bytes at a
// time, and reading it without keeping a list, agree with it.
quillet::Result<quillet::SnippetList> read_every_way(std::string_view text) {
  auto list = quillet::read_snippet_list(text);
  const std::size_t feed = 1 + text.size() % 7;
  const std::size_t piece_bytes = text.size() % 61;
  auto cut =
      quillet::SnippetListReader(quillet::text_source(text, feed), 0, piece_bytes).read_list();
  require(list.has_value() == cut.has_value());
  require(!list || *list == *cut);
  std::size_t visited = 0;
  const auto checked = quillet::SnippetListReader(quillet::text_source(text))
                           .read_to_end([&](const quillet::SnippetView&) { ++visited; });
  require(list.has_value() == checked.has_value());
  require(!list || visited == list->size());
  return list;
}

// Every digit run outside strings, but a lone zero, made longer: an integer beyond 64 bits, an
// exponent beyond a double's range. A well-formed number stays well-formed and a malformed one
// malformed (a leading zero stays leading, a missing digit stays missing).
std::string with_numbers_grown(std::string_view text) {
  std::string out;
  bool in_string = false;
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out += c;
    if (in_string) {
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      run = 0;
      continue;
    }
    run = is_digit(c) ? run + 1 : 0;
    const bool run_ends = i + 1 == text.size() || !is_digit(text[i + 1]);
    if (run > 0 && run_ends && !(run == 1 && c == '0')) {
      out.append(25, '9');
    }
  }
  return out;
}

void require_round_trip(const quillet::SnippetList& list, const std::string& text) {
  auto again = quillet::read_snippet_list(text);
  require(again.has_value() && *again == list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto list = read_every_way(text);

  auto grown = read_every_way(with_numbers_grown(text));
  require(list.has_value() == grown.has_value());
  if (!list) {
    return 0;
  }
  require(*list == *grown);

  std::string compact;
  quillet::write_snippet_list_json(*list, compact);
  require_round_trip(*list, compact);
  require_round_trip(*list, quillet::render_snippets_file(*list));
  return 0;
}
