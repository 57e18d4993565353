/*
 * Joins a working folder and its arguments into one text with "|" between the pieces, and splits
 * such a text back into the folder and the argument list.
 */
#include "platform/hand_over.hpp"

namespace quillet {

std::string encode_hand_over(const std::string& working_folder,
                             const std::vector<std::string>& arguments) {
  std::string text = working_folder;
  for (const std::string& argument : arguments) {
    text += '|';
    text += argument;
  }
  return text;
}

HandOver decode_hand_over(std::string_view text) {
  HandOver hand_over;
  const size_t first = text.find('|');
  hand_over.working_folder = std::string(text.substr(0, first));
  if (first == std::string_view::npos) {
    return hand_over;
  }
  text.remove_prefix(first + 1);
  // Each pass takes the text up to the next bar: "f|" gives one empty argument, and "f|a|b" gives
  // "a" and "b".
  for (;;) {
    const size_t bar = text.find('|');
    hand_over.arguments.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) {
      return hand_over;
    }
    text.remove_prefix(bar + 1);
  }
}

}  // namespace quillet
