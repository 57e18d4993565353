#include "base/wide_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

struct WideCase {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

class WideTextTest : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideTextTest, ConvertsBothWays) {
  const WideCase& c = GetParam();
  EXPECT_EQ(utf8_to_wide(c.utf8), c.wide);
  EXPECT_EQ(wide_to_utf8(c.wide), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideTextTest,
    ::testing::Values(WideCase{"Empty", "", L""},
                      WideCase{"Ascii", "snippets.json", L"snippets.json"},
                      // Characters outside the ANSI code page, where a narrow path goes wrong.
                      WideCase{"Chinese", "Quillet\xe8\xaf\x8d_\xe7\x94\xa8\xe6\x88\xb7",
                               L"Quillet\u8bcd_\u7528\u6237"},
                      // Beyond the basic plane: one code point, two UTF-16 units.
                      WideCase{"Emoji", "\xf0\x9f\x9a\x80", L"\xd83d\xde80"},
                      WideCase{"InnerNul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WideText, IllFormedInputBecomesReplacementCharacters) {
  EXPECT_EQ(utf8_to_wide("a\xff"
                         "b"),
            L"a\xfffd"
            L"b");
  // A lone surrogate has no UTF-8 form.
  EXPECT_EQ(wide_to_utf8(std::wstring(L"a\xd800"
                                      L"b")),
            "a\xef\xbf\xbd"
            "b");
}

}  // namespace
}  // namespace quillet
