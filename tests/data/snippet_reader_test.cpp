/*
 * Tests read_snippet_list and the streaming SnippetListReader. A document must be exactly one JSON
 * array, with only space, tab, CR and LF around it. Each element is a snippet written either as an
 * object with the six named string fields, each exactly once, or as an array of exactly six
 * strings. One bad element, bad escape or malformed value, even under an unknown key, fails the
 * whole read. Further tests check the nesting limit, round-trips through the writer, and that
 * cutting or feeding the text in small parts never changes the result.
 */
#include "data/snippet_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "data/json_writer.hpp"

namespace quillet {
namespace {

// The six fields in the writer's order, with kSnippet as the same snippet in value form; most
// accepted cases expect exactly kSnippet.
const std::string kFields =
    R"("id":"1-0001","trigger":"sig","content":"<p>x</p>","tag":"t","created_at":"10","updated_at":"11")";
const Snippet kSnippet{"1-0001", "sig", "<p>x</p>", "t", "10", "11"};

// One accepted element as JSON text, with the snippet it must read as.
struct AcceptedCase {
  std::string name;
  std::string json;
  Snippet expected;
};
void PrintTo(const AcceptedCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadsSnippet : public ::testing::TestWithParam<AcceptedCase> {};

// Each form is read as the only element of a list, since read_snippet_list is the entry point.
TEST_P(ReadsSnippet, AsTheOnlyElement) {
  auto list = read_snippet_list("[" + GetParam().json + "]");
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    AcceptedForms, ReadsSnippet,
    ::testing::Values(
        AcceptedCase{"Object", "{" + kFields + "}", kSnippet},
        AcceptedCase{"KeysInAnyOrder",
                     R"({"updated_at":"11","created_at":"10","tag":"t","content":"<p>x</p>",)"
                     R"("trigger":"sig","id":"1-0001"})",
                     kSnippet},
        AcceptedCase{"UnknownKeysSkipped",
                     R"({"extra":{"a":[1,2.5e3,true,null,"s"]},)" + kFields +
                         R"(,"ID":"caps is another key","order":-3})",
                     kSnippet},
        AcceptedCase{"NumbersBeyondEveryTypeUnderUnknownKeys",
                     R"({"version":12345678901234567890123,"big":1e400,"small":-1e400,)"
                     R"("u64":18446744073709551616,"i64":-9223372036854775809,)" +
                         kFields + R"(,"deep":{"a":[1.8e308,-0.5E+99999,[1E400]]}})",
                     kSnippet},
        AcceptedCase{"StringsKeptBesideHugeNumbers",
                     R"({"n":1e400,"id":"1e400","trigger":"12345678901234567890123",)"
                     R"("content":"say \"1e400\", [-1e400]","tag":"\\","created_at":"1 2",)"
                     R"("updated_at":"-0"})",
                     Snippet{"1e400", "12345678901234567890123", "say \"1e400\", [-1e400]", "\\",
                             "1 2", "-0"}},
        AcceptedCase{"EscapedKeyNames",
                     R"({"\u0069d":"1-0001","trigger":"sig","content":"<p>x</p>","tag":"t",)"
                     R"("created_at":"10","upd\u0061ted_at":"11"})",
                     kSnippet},
        AcceptedCase{"ArrayOfSix", R"(["1-0001","sig","<p>x</p>","t","10","11"])", kSnippet},
        AcceptedCase{"EmptyTexts", R"(["","","","","",""])", Snippet{}},
        AcceptedCase{"Escapes",
                     R"(["a\"b\\c\/d","\b\f\n\r\t","\u00e9\u4e2d","\ud83d\ude00","\u0000","x"])",
                     Snippet{"a\"b\\c/d", "\b\f\n\r\t", "é中", "😀", std::string(1, '\0'), "x"}},
        AcceptedCase{"RawUtf8", R"(["你好","🔑","","","",""])",
                     Snippet{"你好", "🔑", "", "", "", ""}},
        AcceptedCase{"NonDigitTimestamps", R"(["x","y","z","w","yesterday","-1"])",
                     Snippet{"x", "y", "z", "w", "yesterday", "-1"}}),
    [](const auto& c) { return c.param.name; });

struct RefusedCase {
  std::string name;
  std::string element;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusesSnippet : public ::testing::TestWithParam<RefusedCase> {};

// The same good element is placed before each refused one.
TEST_P(RefusesSnippet, AndTheWholeList) {
  // A good element before the bad one: one unreadable element spoils the list.
  auto list = read_snippet_list("[{" + kFields + "}," + GetParam().element + "]");
  EXPECT_FALSE(list) << GetParam().element;
}

// Five fields without tag, so a case can add a tag of the wrong kind while every other field stays
// valid.
const std::string kWithoutTag =
    R"("id":"1","trigger":"sig","content":"c","created_at":"10","updated_at":"11")";

// Refused: a repeated key, even with an equal value or spelled through an escape; a tag that is
// not a string; an array form without exactly six strings; raw control characters, unknown
// escapes, unpaired or swapped surrogates and invalid UTF-8; and any malformed value under an
// unknown key.
INSTANTIATE_TEST_SUITE_P(
    RefusedForms, RefusesSnippet,
    ::testing::Values(
        RefusedCase{"MissingKey", "{" + kWithoutTag + "}"},
        RefusedCase{"OnlyCapitalId",
                    R"({"ID":"1","trigger":"s","content":"c","tag":"t","created_at":"1",)"
                    R"("updated_at":"1"})"},
        RefusedCase{"DuplicateKeyEqualValues", "{" + kFields + R"(,"trigger":"sig"})"},
        RefusedCase{"DuplicateKeyThroughEscape", "{" + kFields + R"(,"\u0074ag":"t"})"},
        RefusedCase{"NumberTimestamp",
                    R"({"id":"1","trigger":"s","content":"c","tag":"t","created_at":10,)"
                    R"("updated_at":"11"})"},
        RefusedCase{"NullTag", "{" + kWithoutTag + R"(,"tag":null})"},
        RefusedCase{"BoolTag", "{" + kWithoutTag + R"(,"tag":true})"},
        RefusedCase{"ArrayTag", "{" + kWithoutTag + R"(,"tag":["t"]})"},
        RefusedCase{"ObjectTag", "{" + kWithoutTag + R"(,"tag":{}})"},
        RefusedCase{"FiveStrings", R"(["a","b","c","d","e"])"},
        RefusedCase{"SevenStrings", R"(["a","b","c","d","e","f","g"])"},
        RefusedCase{"ArrayWithNumber", R"(["a","b","c","d","e",6])"},
        RefusedCase{"EmptyArray", "[]"}, RefusedCase{"EmptyObject", "{}"},
        RefusedCase{"String", R"("a")"}, RefusedCase{"Number", "1"}, RefusedCase{"True", "true"},
        RefusedCase{"Null", "null"},
        RefusedCase{"RawControlInValue", "[\"a\x01\",\"b\",\"c\",\"d\",\"e\",\"f\"]"},
        RefusedCase{"RawTabInValue", "[\"a\tb\",\"b\",\"c\",\"d\",\"e\",\"f\"]"},
        RefusedCase{"RawLineFeedInKey", "{" + kFields + ",\"x\ny\":1}"},
        RefusedCase{"UnknownEscape", R"(["\x41","b","c","d","e","f"])"},
        RefusedCase{"SingleQuoteEscape", R"(["\'","b","c","d","e","f"])"},
        RefusedCase{"ShortUnicodeEscape", R"(["\u12","b","c","d","e","f"])"},
        RefusedCase{"LoneHighSurrogate", R"(["\ud800","b","c","d","e","f"])"},
        RefusedCase{"LoneLowSurrogate", R"(["\udc00","b","c","d","e","f"])"},
        RefusedCase{"HighSurrogateThenLetter", R"(["\ud83dx","b","c","d","e","f"])"},
        RefusedCase{"HighSurrogateThenNonSurrogate", R"(["\ud83d\u0041","b","c","d","e","f"])"},
        RefusedCase{"SwappedSurrogates", R"(["\ude00\ud83d","b","c","d","e","f"])"},
        RefusedCase{"InvalidUtf8", "[\"\xff\",\"b\",\"c\",\"d\",\"e\",\"f\"]"},
        RefusedCase{"BadValueUnderUnknownKey", "{" + kFields + R"(,"extra":tru})"},
        RefusedCase{"BadNumberUnderUnknownKey", "{" + kFields + R"(,"extra":01})"},
        RefusedCase{"TrailingCommaInObject", "{" + kFields + ",}"},
        // A number the parser cannot hold is skipped, not let through where a string belongs.
        RefusedCase{"HugeNumberTimestamp", "{" + kWithoutTag + R"(,"tag":1e400})"},
        RefusedCase{"HugeNumberInArrayOfSix", R"(["a","b","c","d","e",12345678901234567890123])"},
        RefusedCase{"HugeNumberAsElement", "-1e400"},
        RefusedCase{"BadNumberBesideHugeOne", "{" + kFields + R"(,"n":1e400,"extra":01})"},
        RefusedCase{"HugeNumberGluedToLetter", "{" + kFields + R"(,"extra":1e400x})"},
        RefusedCase{"HugeNumberThenMissingComma", "{" + kFields + R"(,"extra":1e400 "y":1})"},
        RefusedCase{"BadExponentBesideHugeNumber", "{" + kFields + R"(,"n":1e400,"extra":1e})"}),
    [](const auto& c) { return c.param.name; });

// One whole document: its text, whether it must read, and the snippet count expected when it does.
struct ListCase {
  std::string name;
  std::string text;
  bool readable;
  std::size_t count;
};
void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadSnippetList : public ::testing::TestWithParam<ListCase> {};

TEST_P(ReadSnippetList, TakesOnlyOneArrayBetweenBlanks) {
  auto list = read_snippet_list(GetParam().text);
  ASSERT_EQ(list.has_value(), GetParam().readable) << GetParam().text;
  if (list) {
    // The count is compared only when the read succeeded.
    EXPECT_EQ(list->size(), GetParam().count);
  }
}

const std::string kElement = "{" + kFields + "}";

// Only space, tab, CR and LF count as blanks. A form feed or a byte order mark before the array,
// or a NUL, text or a second array after it, makes the document unreadable. So does an empty text
// or a bare object.
INSTANTIATE_TEST_SUITE_P(
    Documents, ReadSnippetList,
    ::testing::Values(ListCase{"EmptyArray", "[]", true, 0},
                      ListCase{"EmptyArrayLineFeed", "[]\n", true, 0},
                      ListCase{"BlanksAround", " \t\r\n[ \n ]\r\n\t ", true, 0},
                      ListCase{"OneLine", "[" + kElement + "," + kElement + "]", true, 2},
                      ListCase{"EmptyText", "", false, 0}, ListCase{"OnlyBlanks", " \n", false, 0},
                      ListCase{"ByteOrderMark", "\xEF\xBB\xBF[]", false, 0},
                      ListCase{"SingleObject", kElement, false, 0},
                      ListCase{"TrailingComma", "[" + kElement + ",]", false, 0},
                      ListCase{"TextAfterArray", "[] x", false, 0},
                      ListCase{"SecondArray", "[][]", false, 0},
                      ListCase{"Unclosed", "[" + kElement, false, 0},
                      ListCase{"NulAfterArray", std::string("[]\0", 3), false, 0},
                      ListCase{"FormFeedIsNotABlank", "\f[]", false, 0}),
    [](const auto& c) { return c.param.name; });

// A number `depth` values deep: the list, the snippet object, arrays, the number.
std::string nested_under_unknown_key(std::size_t depth) {
  // The list, the object and the number take three levels, so depth minus three brackets bring the
  // total to exactly depth; depth 5 gives two brackets around 1e400. Depth must be at least 3.
  const std::size_t inner = depth - 3;
  return "[{" + kFields + R"(,"extra":)" + std::string(inner, '[') + "1e400" +
         std::string(inner, ']') + "}]";
}

TEST(ReadSnippetList, NestsUpToTheReadersDepthLimit) {
  // Exactly the limit reads, and one level more fails, even though the extra depth sits under an
  // otherwise skipped key.
  EXPECT_TRUE(read_snippet_list(nested_under_unknown_key(kSnippetReaderMaxDepth)));
  EXPECT_FALSE(read_snippet_list(nested_under_unknown_key(kSnippetReaderMaxDepth + 1)));
}

// Elements come out in file order, and the reader refuses neither repeated ids nor repeated
// triggers.
TEST(ReadSnippetList, KeepsFileOrderAndRepeatedIdsAndTriggers) {
  const std::string text =
      R"([["same","b","1","","",""],["same","b","2","","",""],["x","a","3","","",""]])";
  auto list = read_snippet_list(text);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].content, "1");
  EXPECT_EQ((*list)[1].content, "2");
  EXPECT_EQ((*list)[2].content, "3");
}

// Every ASCII byte, NUL and controls included, appears in each field beside multi-byte UTF-8, so
// writing then reading must give back the identical list.
TEST(ReadSnippetList, ReadsBackWhatTheWriterWrites) {
  SnippetList list;
  for (int c = 0; c < 0x80; ++c) {
    const std::string one(1, static_cast<char>(c));
    list.push_back({one, "t" + one, "你好" + one + "😀", one + one, "1", "2"});
  }
  std::string text;
  write_snippet_list_json(list, text);
  auto read = read_snippet_list(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, list);
}

// The list read through the streaming reader, cut into pieces of `piece_bytes` and fed by a source
// that gives at most `feed` bytes a call.
Result<SnippetList> read_in_pieces(std::string_view text, std::size_t piece_bytes,
                                   std::size_t feed) {
  // text_source hands out at most feed bytes a call, so the reader must join elements that arrive
  // split across reads.
  return SnippetListReader(text_source(text, feed), 0, piece_bytes).read_list();
}

// Texts whose cutting between elements is easy to get wrong: separators inside strings, escaped
// quotes and backslashes before them, missing elements, a wrong closing bracket.
std::vector<std::string> texts_to_cut() {
  // tricky puts commas, brackets and braces inside strings, plus escaped quotes and backslashes
  // that end or precede a quote. A cut made without tracking string state would land in the wrong
  // place.
  const std::string tricky = R"(["a,]}","b\"],[","c\\","d\\\"{","e","f"])";
  std::vector<std::string> texts;
  // Only each row's text is used; the outcome is checked against the whole-text read rather than
  // the flags and counts.
  for (const ListCase& c : std::vector<ListCase>{
           {"", "[]", true, 0},
           {"", " [ " + kElement + " , " + tricky + " ,\n" + kElement + " ] \n", true, 3},
           {"", "[" + kElement + ",," + kElement + "]", false, 0},
           {"", "[," + kElement + "]", false, 0},
           {"", "[" + kElement + ",]", false, 0},
           {"", "[" + kElement + "," + kElement + "}", false, 0},
           {"", "[" + kElement + "," + kElement, false, 0},
           {"", "[" + kElement + "," + tricky + "] x", false, 0},
           {"", "[" + kElement + ",{" + kFields + R"(,"n":1e400})" + "]", true, 2},
           {"", "[" + kElement + ",{" + kFields + R"(,"x":[1,{"y":[]}]})" + "]", true, 2},
       }) {
    texts.push_back(c.text);
  }
  return texts;
}

TEST(ReadSnippetList, GivesTheSameAnswerHoweverTheTextIsCutAndFed) {
  for (const std::string& text : texts_to_cut()) {
    const auto whole = read_snippet_list(text);
    for (const std::size_t piece_bytes :
         {std::size_t{0}, std::size_t{1}, std::size_t{40}, kSnippetReaderPieceBytes}) {
      for (const std::size_t feed : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        SCOPED_TRACE(text + " piece " + std::to_string(piece_bytes) + " feed " +
                     std::to_string(feed));
        const auto cut = read_in_pieces(text, piece_bytes, feed);
        ASSERT_EQ(cut.has_value(), whole.has_value()) << (cut ? "" : cut.error());
        if (cut) {
          EXPECT_EQ(*cut, *whole);
        }
      }
    }
  }
}

// 3000 snippets of 700-byte content make a document of over two megabytes. With 64 KB pieces, each
// next call should deliver about ninety snippets, so the bounds 50 and 200 check that delivery
// comes in batches.
TEST(ReadSnippetList, ReadsALongListInPiecesOfTheirSize) {
  SnippetList list;
  for (int i = 0; i < 3000; ++i) {
    list.push_back(
        {std::to_string(i), "t" + std::to_string(i), std::string(700, 'c'), "", "1", "2"});
  }
  std::string text;
  write_snippet_list_json(list, text);
  std::size_t most_given = 0;
  SnippetListReader reader(text_source(text), text.size(), 64 * 1024);
  SnippetList read;
  for (;;) {
    std::size_t given = 0;
    // next calls the callback for each snippet it has ready and answers whether more remain;
    // snippet_of turns each view into a Snippet kept in read.
    auto more = reader.next([&](const SnippetView& view) {
      read.push_back(snippet_of(view));
      ++given;
    });
    ASSERT_TRUE(more) << more.error();
    most_given = std::max(most_given, given);
    // A false answer from next ends the loop; an error would already have failed the assertion
    // above.
    if (!*more) {
      break;
    }
  }
  EXPECT_EQ(read, list);
  // About 64 KB of 700-byte snippets a call, never the whole list at once.
  EXPECT_GT(most_given, 50U);
  EXPECT_LT(most_given, 200U);
}

// The source first gives an unfinished list, then an error. read_to_end must pass that error text
// through as its own instead of reporting malformed JSON.
TEST(ReadSnippetList, AFailingSourceFailsTheRead) {
  bool given = false;
  SnippetListReader reader([&](char* into, std::size_t) -> Result<std::size_t> {
    if (given) {
      return failure(std::string("gone"));
    }
    given = true;
    std::memcpy(into, "[[\"a\",", 6);
    return std::size_t{6};
  });
  const Status read = reader.read_to_end([](const SnippetView&) {});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "gone");
}

}  // namespace
}  // namespace quillet
