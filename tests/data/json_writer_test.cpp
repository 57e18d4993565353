#include "data/json_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillet {
namespace {

struct EscapeCase {
  std::string name;
  std::string text;
  std::string expected;
};
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteJsonString : public ::testing::TestWithParam<EscapeCase> {};

// The buffer starts as prefix: to show that the writer appends after existing text rather than
// replacing it.
TEST_P(WriteJsonString, EscapesOnlyQuoteBackslashAndControls) {
  std::string out = "prefix:";
  write_json_string(GetParam().text, out);
  EXPECT_EQ(out, "prefix:" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteJsonString,
    ::testing::Values(
        EscapeCase{"Empty", "", R"("")"}, EscapeCase{"Quote", "a\"b", R"("a\"b")"},
        EscapeCase{"Backslash", "a\\b", R"("a\\b")"}, EscapeCase{"Backspace", "\b", R"("\b")"},
        EscapeCase{"Tab", "\t", R"("\t")"}, EscapeCase{"LineFeed", "\n", R"("\n")"},
        EscapeCase{"FormFeed", "\f", R"("\f")"}, EscapeCase{"CarriageReturn", "\r", R"("\r")"},
        EscapeCase{"Nul", std::string(1, '\0'), R"("\u0000")"},
        EscapeCase{"VerticalTab", "\v", R"("\u000b")"}, EscapeCase{"Escape", "\x1b", R"("\u001b")"},
        EscapeCase{"UnitSeparator", "\x1f", R"("\u001f")"},
        EscapeCase{"SpaceAndDelete", " \x7f", "\" \x7f\""},
        EscapeCase{"Slash", "a/b</p>", R"("a/b</p>")"},
        EscapeCase{"Chinese", "你好，世界", R"("你好，世界")"},
        EscapeCase{"Emoji", "🔑😀", R"("🔑😀")"},
        EscapeCase{"Mixed", "line\n\tq\"\\", R"("line\n\tq\"\\")"}),
    [](const auto& c) { return c.param.name; });

TEST(WriteJsonString, EscapesEveryControlCharacter) {
  const std::string short_forms[0x20] = {"", "",    "",    "",    "", "",    "",
                                         "", "\\b", "\\t", "\\n", "", "\\f", "\\r"};
  for (int c = 0; c < 0x20; ++c) {
    std::string out;
    write_json_string(std::string(1, static_cast<char>(c)), out);
    const std::string escape =
        short_forms[c].empty() ? fmt::format("\\u{:04x}", c) : short_forms[c];
    EXPECT_EQ(out, "\"" + escape + "\"") << c;
  }
}

// Long text is scanned a word at a time: every byte, at every place within and across eight-byte
// words and among neighbours close to the escaped values, is written as it is alone.
TEST(WriteJsonString, EscapesEachByteWhereverItStandsInLongText) {
  // 24 bytes is three eight-byte words, so the position loop covers every place, including both
  // sides of each word edge. Each byte's expected escape comes from writing it alone and stripping
  // the quotes. The long text must equal the filler with that escape spliced in at the position.
  constexpr std::size_t kLength = 24;
  for (const char filler : {'a', ' ', '!', '#', '[', ']', '\x7f', '\x80', '\xff'}) {
    for (int c = 0; c < 0x100; ++c) {
      std::string alone;
      write_json_string(std::string(1, static_cast<char>(c)), alone);
      alone = alone.substr(1, alone.size() - 2);
      for (std::size_t at = 0; at < kLength; ++at) {
        std::string text(kLength, filler);
        text[at] = static_cast<char>(c);
        std::string out;
        write_json_string(text, out);
        ASSERT_EQ(out, "\"" + std::string(at, filler) + alone +
                           std::string(kLength - at - 1, filler) + "\"")
            << "byte " << c << " at " << at << " among " << int{filler};
      }
    }
  }
}

// Fields are written in the order id, trigger, content, tag, created_at, updated_at with no
// spaces. The HTML quotes and newline inside content are escaped.
TEST(WriteSnippetJson, WritesTheSixFieldsInOrderWithoutBlanks) {
  Snippet snippet{"1782265889123-0042", "sig",       "<p style=\"color: red\">Hi\n</p>", "签名",
                  "1782265889",         "1782265890"};
  std::string out;
  write_snippet_json(snippet, out);
  EXPECT_EQ(out, R"({"id":"1782265889123-0042","trigger":"sig",)"
                 R"("content":"<p style=\"color: red\">Hi\n</p>","tag":"签名",)"
                 R"("created_at":"1782265889","updated_at":"1782265890"})");
}

// Objects are separated by single commas with none trailing, and an empty list gives [].
TEST(WriteSnippetListJson, JoinsObjectsWithCommas) {
  const Snippet a{"a", "", "", "", "", ""};
  const Snippet b{"b", "", "", "", "", ""};
  const std::string one =
      R"({"id":"a","trigger":"","content":"","tag":"","created_at":"","updated_at":""})";
  const std::string two =
      R"({"id":"b","trigger":"","content":"","tag":"","created_at":"","updated_at":""})";
  std::string empty, single, pair;
  write_snippet_list_json({}, empty);
  write_snippet_list_json({a}, single);
  write_snippet_list_json({a, b}, pair);
  EXPECT_EQ(empty, "[]");
  EXPECT_EQ(single, "[" + one + "]");
  EXPECT_EQ(pair, "[" + one + "," + two + "]");
}

}  // namespace
}  // namespace quillet
