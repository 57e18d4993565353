// The program's JSON text writer: strings with the one escaping table every JSON output uses
// (only the quotation mark, the backslash and U+0000 to U+001F; all other text as UTF-8), and
// snippets as compact objects in field order.
#pragma once

#include <string>
#include <string_view>

#include "data/snippet.hpp"

namespace quillet {

// Appends `text` as a JSON string, quotation marks included.
void write_json_string(std::string_view text, std::string& out);

// Appends {"id":"…","trigger":"…",…} with no blanks.
void write_snippet_json(const Snippet& snippet, std::string& out);

// Appends "[" the objects separated by "," "]".
void write_snippet_list_json(const SnippetList& list, std::string& out);

// The field names in field order, paired with their members in the record and in a view.
struct SnippetField {
  std::string_view name;
  std::string Snippet::*member;
  std::string_view SnippetView::*view;
};
inline constexpr SnippetField kSnippetFields[] = {
    {"id", &Snippet::id, &SnippetView::id},
    {"trigger", &Snippet::trigger, &SnippetView::trigger},
    {"content", &Snippet::content, &SnippetView::content},
    {"tag", &Snippet::tag, &SnippetView::tag},
    {"created_at", &Snippet::created_at, &SnippetView::created_at},
    {"updated_at", &Snippet::updated_at, &SnippetView::updated_at},
};

// The punctuation around snippets, for writers of other layouts (such as snippets.json).
struct SnippetLayout {
  std::string_view list_open, element_separator, list_close;
  std::string_view object_open, field_indent, name_separator, field_separator, object_close;
};
inline constexpr SnippetLayout kCompactSnippetLayout{"[", ",", "]", "{", "", ":", ",", "}"};

// As above, in the given layout; an empty list is "[]" in every layout.
void write_snippet_json(const SnippetView& snippet, const SnippetLayout& layout, std::string& out);
void write_snippet_list_json(const SnippetList& list, const SnippetLayout& layout,
                             std::string& out);

// A list written a snippet at a time, for lists that are never whole in memory: the list's
// opening comes with the first snippet, and finish() closes it ("[]" when none came).
class SnippetListWriter {
 public:
  explicit SnippetListWriter(const SnippetLayout& layout) : layout_(layout) {}

  void add(const SnippetView& snippet, std::string& out);
  void finish(std::string& out) const;

 private:
  const SnippetLayout& layout_;
  bool started_ = false;
};

}  // namespace quillet
