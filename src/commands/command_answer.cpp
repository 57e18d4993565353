/*
 * Turns command results into CommandAnswer JSON: write_answer_json overloads append each result
 * type, error_answer wraps a text as one JSON string, and the stored list streams through a
 * MoreJson callback that whole_answer can drain into one text.
 */
#include "commands/command_answer.hpp"

#include <cstddef>
#include <memory>
#include <utility>

#include "data/json_writer.hpp"

namespace quillet {
void write_answer_json(NoResult, std::string& out) {
  out += "null";
}

void write_answer_json(std::string_view text, std::string& out) {
  write_json_string(text, out);
}

void write_answer_json(const Snippet& snippet, std::string& out) {
  write_snippet_json(snippet, out);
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
    // Comparing addresses, not values, puts a comma before every item but the first, even when two
    // items are equal.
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

CommandAnswer answer_of(const StoredSnippets& stored) {
  struct Rest {
    std::unique_ptr<SnippetListReader> reader;
    SnippetListWriter writer{kCompactSnippetLayout};
  };
  // Kept behind a shared_ptr because std::function needs a copyable callable and the reader is a
  // unique_ptr; every call of `more` uses this one reader and writer.
  auto rest = std::make_shared<Rest>(Rest{stored.read()});
  return CommandAnswer{true, {}, [rest](std::string& out) -> Result<bool> {
                         auto more = rest->reader->next(
                             [&](const SnippetView& snippet) { rest->writer.add(snippet, out); });
                         if (!more) {
                           return failure(std::move(more.error()));
                         }
                         // The writer's finish runs once, after the reader reports that no
                         // snippets remain.
                         if (!*more) {
                           rest->writer.finish(out);
                         }
                         return *more;
                       }};
}

Result<CommandAnswer> whole_answer(CommandAnswer answer) {
  while (answer.more) {
    auto more = answer.more(answer.json);
    if (!more) {
      return failure(std::move(more.error()));
    }
    if (!*more) {
      // Clearing `more` ends the loop and lets the answer compare equal by its text.
      answer.more = nullptr;
    }
  }
  return answer;
}

}  // namespace quillet
