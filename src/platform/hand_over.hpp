// Any thread: plain values.
// What a later launch of the program hands to the running one: its working folder and its
// arguments, joined by "|" into one text. Inline, as the platform interfaces are headers only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct HandOver {
  std::string working_folder;
  std::vector<std::string> arguments;
};

// The working folder, then each argument, joined by "|".
inline std::string encode_hand_over(const std::string& working_folder,
                                    const std::vector<std::string>& arguments) {
  std::string text = working_folder;
  for (const std::string& argument : arguments) {
    text += '|';
    text += argument;
  }
  return text;
}

// Splits at every "|": the first piece is the working folder, the rest the arguments.
inline HandOver decode_hand_over(std::string_view text) {
  HandOver hand_over;
  const std::size_t first = text.find('|');
  hand_over.working_folder = std::string(text.substr(0, first));
  if (first == std::string_view::npos) {
    return hand_over;
  }
  text.remove_prefix(first + 1);
  for (;;) {
    const std::size_t bar = text.find('|');
    hand_over.arguments.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) {
      return hand_over;
    }
    text.remove_prefix(bar + 1);
  }
}

}  // namespace quillet
