#include "commands/command_answer.hpp"

#include <cstddef>

#include "data/json_writer.hpp"

namespace quillet {
namespace {

// Keys, quotation marks and separators of one compact snippet object.
constexpr std::size_t kSnippetJsonFrame = 80;

// Room for the whole list at once: a large store would otherwise regrow and copy its text
// several times on every get_snippets.
std::size_t snippet_list_json_size(const SnippetList& list) {
  std::size_t size = 2;
  for (const Snippet& snippet : list) {
    size += kSnippetJsonFrame + snippet.id.size() + snippet.trigger.size() +
            snippet.content.size() + snippet.tag.size() + snippet.created_at.size() +
            snippet.updated_at.size();
  }
  return size;
}

}  // namespace

void write_answer_json(NoResult, std::string& out) {
  out += "null";
}

void write_answer_json(std::string_view text, std::string& out) {
  write_json_string(text, out);
}

void write_answer_json(const Snippet& snippet, std::string& out) {
  write_snippet_json(snippet, out);
}

void write_answer_json(const SnippetList& list, std::string& out) {
  out.reserve(out.size() + snippet_list_json_size(list));
  write_snippet_list_json(list, out);
}

void write_answer_json(const CsvItem& item, std::string& out) {
  out += R"({"trigger":)";
  write_json_string(item.trigger, out);
  out += R"(,"tag":)";
  write_json_string(item.tag, out);
  out += R"(,"content":)";
  write_json_string(item.content, out);
  out += '}';
}

void write_answer_json(const CsvItemList& items, std::string& out) {
  out += '[';
  for (const CsvItem& item : items) {
    if (&item != &items.front()) {
      out += ',';
    }
    write_answer_json(item, out);
  }
  out += ']';
}

CommandAnswer error_answer(std::string_view text) {
  CommandAnswer answer{false, {}};
  write_json_string(text, answer.json);
  return answer;
}

}  // namespace quillet
