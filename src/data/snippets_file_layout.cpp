#include "data/snippets_file_layout.hpp"

#include "data/json_writer.hpp"

namespace quillet {
namespace {

// Field names and the fixed text around them; with the values' own sizes this is close enough
// that rendering a large list does not grow the text over and over.
constexpr std::size_t kLayoutOverheadPerSnippet = 160;

std::size_t estimated_size(const SnippetList& list) {
  std::size_t size = 2;
  for (const auto& snippet : list) {
    size += kLayoutOverheadPerSnippet;
    for (const auto& field : kSnippetFields) {
      size += (snippet.*field.member).size();
    }
  }
  return size;
}

}  // namespace

std::string render_snippets_file(const SnippetList& list) {
  std::string out;
  render_snippets_file(list, out);
  return out;
}

void render_snippets_file(const SnippetList& list, std::string& out) {
  out.clear();
  out.reserve(estimated_size(list));
  write_snippet_list_json(list, kSnippetsFileLayout, out);
}

}  // namespace quillet
