// The two forms of a command's answer, and how a body's result becomes one: a success is the
// result as compact JSON ("null" for none), an error is its text as one JSON string.
// A result type joins by giving a `write_answer_json(const T&, std::string&)` overload beside it.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "data/snippet.hpp"
#include "io/csv_item.hpp"

namespace quillet {

struct CommandAnswer {
  bool ok;
  std::string json;  // ok: the result; !ok: the error text as a JSON string

  bool operator==(const CommandAnswer&) const = default;
};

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
void write_answer_json(const SnippetList& list, std::string& out);
void write_answer_json(const CsvItem& item, std::string& out);
void write_answer_json(const CsvItemList& items, std::string& out);

CommandAnswer error_answer(std::string_view text);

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
