/*
 * Checks the text that carries a working folder and arguments between instances. Decoding splits
 * at each bar into the folder and then the arguments, and encoding joins them back with bars.
 */
#include "platform/hand_over.hpp"

#include <gtest/gtest.h>

namespace quillet {
namespace {

struct HandOverCase {
  const char* text;
  const char* folder;
  std::vector<std::string> arguments;
};

class HandOverText : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOverText, SplitsAtEveryBar) {
  const HandOver decoded = decode_hand_over(GetParam().text);
  EXPECT_EQ(decoded.working_folder, GetParam().folder);
  EXPECT_EQ(decoded.arguments, GetParam().arguments);
}

// Empty pieces are kept, so "/|a||b" gives an empty middle argument and "/|" gives one empty
// argument, while an empty text gives an empty folder and no arguments.
INSTANTIATE_TEST_SUITE_P(
    Texts, HandOverText,
    ::testing::Values(HandOverCase{"/home/u", "/home/u", {}},
                      HandOverCase{"/home/u|--autostart", "/home/u", {"--autostart"}},
                      HandOverCase{"/|a||b", "/", {"a", "", "b"}}, HandOverCase{"", "", {}},
                      HandOverCase{"/|", "/", {""}}));

TEST(HandOverText, EncodingJoinsFolderAndArguments) {
  EXPECT_EQ(encode_hand_over("/w", {}), "/w");
  EXPECT_EQ(encode_hand_over("/w", {"--autostart", ""}), "/w|--autostart|");
}

}  // namespace
}  // namespace quillet
