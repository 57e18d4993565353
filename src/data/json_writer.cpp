#include "data/json_writer.hpp"

#include <cstdint>
#include <cstring>

namespace quillet {
namespace {

// The escape for each byte below 0x20; quotation mark and backslash are handled beside it.
constexpr std::string_view kControlEscapes[0x20] = {
    "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
    "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
    "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
    "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};

bool needs_escape(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Whether any of the eight bytes is below 0x20, the quotation mark or the backslash (the classic
// has-zero-byte and has-byte-below tests; exact as to whether there is one).
bool any_needs_escape(std::uint64_t bytes) {
  const auto zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v; };
  const std::uint64_t below_space = (bytes - kOnes * 0x20) & ~bytes;
  return ((below_space | zero_byte(bytes ^ (kOnes * '"')) | zero_byte(bytes ^ (kOnes * '\\'))) &
          kHighBits) != 0;
}

// The first position from `from` on whose byte needs an escape, or the end. Stored text is
// mostly plain, so it is looked at eight bytes at a time; the word that holds an escape is
// then gone through byte by byte.
std::size_t next_escape(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data() + i, sizeof bytes);
    if (any_needs_escape(bytes)) {
      break;
    }
  }
  while (i < text.size() && !needs_escape(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  return i;
}

}  // namespace

void write_json_string(std::string_view text, std::string& out) {
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = next_escape(text, 0); i < text.size(); i = next_escape(text, i + 1)) {
    const auto byte = static_cast<unsigned char>(text[i]);
    out.append(text, run_start, i - run_start);
    if (byte == '"') {
      out.append("\\\"");
    } else if (byte == '\\') {
      out.append("\\\\");
    } else {
      out.append(kControlEscapes[byte]);
    }
    run_start = i + 1;
  }
  out.append(text, run_start, text.size() - run_start);
  out.push_back('"');
}

void write_snippet_json(const Snippet& snippet, std::string& out) {
  write_snippet_json(view_of(snippet), kCompactSnippetLayout, out);
}

void write_snippet_list_json(const SnippetList& list, std::string& out) {
  write_snippet_list_json(list, kCompactSnippetLayout, out);
}

void write_snippet_json(const SnippetView& snippet, const SnippetLayout& layout, std::string& out) {
  out.append(layout.object_open);
  for (std::size_t i = 0; i < std::size(kSnippetFields); ++i) {
    if (i > 0) {
      out.append(layout.field_separator);
    }
    out.append(layout.field_indent);
    write_json_string(kSnippetFields[i].name, out);
    out.append(layout.name_separator);
    write_json_string(snippet.*kSnippetFields[i].view, out);
  }
  out.append(layout.object_close);
}

void write_snippet_list_json(const SnippetList& list, const SnippetLayout& layout,
                             std::string& out) {
  SnippetListWriter writer(layout);
  for (const Snippet& snippet : list) {
    writer.add(view_of(snippet), out);
  }
  writer.finish(out);
}

void SnippetListWriter::add(const SnippetView& snippet, std::string& out) {
  out.append(started_ ? layout_.element_separator : layout_.list_open);
  started_ = true;
  write_snippet_json(snippet, layout_, out);
}

void SnippetListWriter::finish(std::string& out) const {
  out.append(started_ ? layout_.list_close : "[]");
}

}  // namespace quillet
