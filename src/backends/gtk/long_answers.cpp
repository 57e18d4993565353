/*
 * Keeps long answers in a map under rising numbers, each number handed out as its name.
 */
#include "backends/gtk/long_answers.hpp"

#include <charconv>
#include <utility>

namespace quillet {

std::string LongAnswers::keep(std::shared_ptr<PageBody> body) {
  bodies_.emplace(++last_, std::move(body));
  return std::to_string(last_);
}

LongAnswers::Rest LongAnswers::rest(std::string_view name) {
  std::uint64_t number = 0;
  // The whole name must be a decimal number: "7x", "" or "-1" find nothing and give Gone.
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  const auto found = error == std::errc() && end == name.data() + name.size() ? bodies_.find(number)
                                                                              : bodies_.end();
  if (found == bodies_.end()) {
    return {RestKind::Gone, nullptr};
  }
  std::shared_ptr<PageBody> body = found->second;
  // An ended or cut-off answer is erased on this request, so asking again gives Gone.
  if (body->cut_off() || body->ended()) {
    bodies_.erase(found);
    return {body->cut_off() ? RestKind::Gone : RestKind::Ended, nullptr};
  }
  return {RestKind::More, std::move(body)};
}

}  // namespace quillet
