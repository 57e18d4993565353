// The two forms of a command's answer, and how a body's result becomes one: a success is the
// result as compact JSON ("null" for none), an error is its text as one JSON string.
// A result type joins by giving a `write_answer_json(const T&, std::string&)` overload beside it.
// A result too long to be made at once (the stored list) is made a part at a time as it is
// sent, from what the command read.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "data/snippet.hpp"
#include "data/snippet_store.hpp"
#include "io/csv_item.hpp"

namespace quillet {

// Appends the next part of an answer's text; true while more follows. A failure leaves the
// answer cut off. Called on the thread that asked for the answer.
using MoreJson = std::function<Result<bool>(std::string& out)>;

struct CommandAnswer {
  bool ok;
  std::string json;    // ok: the result, or its first part; !ok: the error text as a JSON string
  MoreJson more = {};  // the rest of a long result; none for most answers

  // Answers whose text is whole compare by it; one with a rest to come equals no other.
  bool operator==(const CommandAnswer& other) const {
    return ok == other.ok && json == other.json && !more && !other.more;
  }
};

// The answer with its whole text in `json`, its rest made at once.
Result<CommandAnswer> whole_answer(CommandAnswer answer);

// What a command without a result answers.
struct NoResult {};

void write_answer_json(NoResult, std::string& out);
// Only a real bool: a pointer or a number must not turn into true.
template <std::same_as<bool> Bool>
void write_answer_json(Bool value, std::string& out) {
  out += value ? "true" : "false";
}
// A text answers as one JSON string.
void write_answer_json(std::string_view text, std::string& out);
void write_answer_json(const Snippet& snippet, std::string& out);
void write_answer_json(const CsvItem& item, std::string& out);
void write_answer_json(const CsvItemList& items, std::string& out);

CommandAnswer error_answer(std::string_view text);

// The stored list, opened and checked by the command, as a compact JSON array made a run of
// snippets at a time.
CommandAnswer answer_of(const StoredSnippets& stored);

template <class T>
CommandAnswer answer_of(const T& value) {
  CommandAnswer answer{true, {}};
  write_answer_json(value, answer.json);
  return answer;
}

template <class T>
CommandAnswer answer_of(const Result<T>& result) {
  return result ? answer_of(*result) : error_answer(result.error());
}

inline CommandAnswer answer_of(const Status& status) {
  return status ? answer_of(NoResult{}) : error_answer(status.error());
}

}  // namespace quillet
