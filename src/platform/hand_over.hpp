// What a later launch of the program hands to the running one: its working folder and its
// arguments, joined by "|" into one text.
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
std::string encode_hand_over(const std::string& working_folder,
                             const std::vector<std::string>& arguments);

// Splits at every "|": the first piece is the working folder, the rest the arguments.
HandOver decode_hand_over(std::string_view text);

}  // namespace quillet
