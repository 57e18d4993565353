/*
 * Tests the CSV reader against a table of dialect cases, record positions, UTF-8 errors, limits on
 * kept fields and a failing source. Most cases pull bytes through a source that gives at most a
 * chosen number of bytes per call. The same input is then read with its line ends, quotes and
 * multi-byte characters split across refills, and it must give the same records. Each read_record
 * call fills one CsvRecord and gives true for a record, false at the end, or an error, and
 * read_all and positions drain a reader with that loop. Error cases compare the whole message, so
 * the record, line, field and byte numbers are all checked at once.
 */
#include "io/csv_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quillet {
namespace {

using namespace std::string_literals;

using Records = std::vector<std::vector<std::string>>;

// A source that hands out at most `chunk` bytes per read, to move every boundary of the input
// across the reader's buffer refills.
CsvByteSource chunked_source(const std::string& text, std::size_t chunk) {
  // The text is copied into the lambda and `at` is its own mutable cursor, so the source does not
  // depend on the caller's string; once `at` reaches the end, count is 0 on every later call.
  return [text, chunk, at = std::size_t{0}](char* data,
                                            std::size_t size) mutable -> Result<std::size_t> {
    // Worked: with chunk 2 and 5 bytes left, a call asking for 8192 bytes gets 2.
    const std::size_t count = std::min({size, chunk, text.size() - at});
    std::copy_n(text.data() + at, count, data);
    at += count;
    return count;
  };
}

// Where a record stands: its number, the line it starts on and its first byte.
struct Where {
  // As the position tests show, index counts records from 0 and skips blank lines. line counts
  // from 1 and includes line ends inside quotes. byte is the offset of the record's first byte in
  // the input, a leading byte-order mark included.
  std::uint64_t index, line, byte;
  bool operator==(const Where&) const = default;
};

// The position of every record the reader gives, up to its end or its first error.
std::vector<Where> positions(CsvReader& reader) {
  std::vector<Where> seen;
  CsvRecord record;
  // The loop also ends on a read error, so a failing input gives the positions of the records read
  // before the failure.
  while (auto read = reader.read_record(record)) {
    if (!*read) {
      break;
    }
    seen.push_back({record.index, record.line, record.byte});
  }
  return seen;
}

// Gives the first error unchanged, or the fields of every record once read_record reports the end
// with false.
Result<Records> read_all(CsvReader& reader) {
  Records records;
  CsvRecord record;
  for (;;) {
    auto read = reader.read_record(record);
    if (!read) {
      return failure(read.error());
    }
    if (!*read) {
      return records;
    }
    records.push_back(record.fields);
  }
}

struct DialectCase {
  const char* name;
  std::string input;
  Records expected;
  // PrintTo makes gtest show the case's name rather than dump its bytes.
  friend void PrintTo(const DialectCase& tested, std::ostream* out) { *out << tested.name; }
};

class CsvDialect : public ::testing::TestWithParam<std::tuple<DialectCase, std::size_t>> {};

TEST_P(CsvDialect, SplitsRecordsAndFields) {
  // chunk is how many bytes each source call may give: 1 and 2 split every pair of bytes, while
  // 8192 hands these short inputs over whole.
  const auto& [dialect, chunk] = GetParam();
  CsvReader reader(chunked_source(dialect.input, chunk));
  auto records = read_all(reader);
  ASSERT_TRUE(records) << records.error();
  EXPECT_EQ(*records, dialect.expected);
}

// Inputs holding NUL bytes use the s suffix so the std::string keeps everything after the first
// NUL; built from a plain literal, it would end there.
const DialectCase kDialectCases[] = {
    {"lf_records", "a,b,c\nd,e,f\n", {{"a", "b", "c"}, {"d", "e", "f"}}},
    {"no_final_line_end", "a,b,c", {{"a", "b", "c"}}},
    {"crlf_records", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
    {"cr_records", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
    {"empty_lines_skipped", "\n\na\n\r\n\r\rb\n\n", {{"a"}, {"b"}}},
    {"one_bom_skipped",
     "\xEF\xBB\xBF"
     "a,b\n",
     {{"a", "b"}}},
    {"second_bom_kept",
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "a",
     {{"\xEF\xBB\xBF"
       "a"}}},
    {"bom_only", "\xEF\xBB\xBF", {}},
    {"bom_later_is_text",
     "a\n\xEF\xBB\xBF"
     "b",
     {{"a"},
      {"\xEF\xBB\xBF"
       "b"}}},
    {"empty_input", "", {}},
    {"quoted_separators_and_quotes", "\"a,\"\"b\"\"\r\nc\",d\n", {{"a,\"b\"\r\nc", "d"}}},
    {"quoted_lines_kept", "\"one\ntwo\rthree\r\nfour\"\n", {{"one\ntwo\rthree\r\nfour"}}},
    {"never_trims", " a , b \t\n", {{" a ", " b \t"}}},
    {"blank_line_is_a_record", " \n", {{" "}}},
    {"empty_fields", ",,\na,\n", {{"", "", ""}, {"a", ""}}},
    {"empty_quoted_field", "\"\",x\n", {{"", "x"}}},
    {"any_record_length", "a\nb,c,d,e\n", {{"a"}, {"b", "c", "d", "e"}}},
    {"backslash_is_ordinary", "a\\,\"b\\\"\n", {{"a\\", "b\\"}}},
    {"hash_is_no_comment", "#a,b\n", {{"#a", "b"}}},
    {"quote_inside_bare_field", "ab\"c\",d\n", {{"ab\"c\"", "d"}}},
    {"text_after_closing_quote", "\"ab\"cd,e\n", {{"abcd", "e"}}},
    {"unclosed_quote_runs_to_end", "\"abc\ndef", {{"abc\ndef"}}},
    {"chinese_text", "触发词,描述\n你好,世界\n", {{"触发词", "描述"}, {"你好", "世界"}}},
    // What hostile files hold: NUL bytes are text wherever they stand, line ends of every kind
    // mix, a byte-order mark after the start is text, and the end of the input closes a quote.
    {"nul_inside_fields", "a\0b,\"c\0d\",\0\n"s, {{"a\0b"s, "c\0d"s, "\0"s}}},
    {"nul_outside_fields", "\0\n\"x\"\0,\0\"y\"\r\n\0"s, {{"\0"s}, {"x\0"s, "\0\"y\""s}, {"\0"s}}},
    {"mixed_line_ends", "a\rb\nc\r\nd\n\re\r\r\nf", {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}}},
    {"bom_inside_and_between_fields",
     "a\xEF\xBB\xBF"
     "b,\xEF\xBB\xBF,\"\xEF\xBB\xBF\"\n",
     {{"a\xEF\xBB\xBF"
       "b",
       "\xEF\xBB\xBF", "\xEF\xBB\xBF"}}},
    {"ends_inside_quotes_after_separators", "a,\"b\nc,d\r\n", {{"a", "b\nc,d\r\n"}}},
    {"ends_on_a_doubled_quote", "a,\"b\"\"", {{"a", "b\""}}},
    {"ends_on_an_opening_quote", "a,\"", {{"a", ""}}},
};

// Each dialect case runs once per chunk size, under names such as lf_records_chunk1.
INSTANTIATE_TEST_SUITE_P(Cases, CsvDialect,
                         ::testing::Combine(::testing::ValuesIn(kDialectCases),
                                            ::testing::Values(std::size_t{1}, std::size_t{2},
                                                              std::size_t{8192})),
                         [](const auto& tested) {
                           return std::string(std::get<0>(tested.param).name) + "_chunk" +
                                  std::to_string(std::get<1>(tested.param));
                         });

TEST(CsvReader, LongQuotedFieldCrossesManyBuffers) {
  std::string content;
  for (int i = 0; i < 5000; ++i) {
    content += "line " + std::to_string(i) + ", with \"\"quotes\"\"\r\n";
  }
  // The quoted field holds 5000 lines of about 28 bytes each, some 140 KB, with CR LF and doubled
  // quotes throughout. It must come back as one field with each pair of quotes halved and every
  // line end kept.
  const std::string input = "x,\"" + content + "\",y\nz\n";
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    expected += "line " + std::to_string(i) + ", with \"quotes\"\r\n";
  }
  CsvReader reader(csv_text_source(input));
  auto records = read_all(reader);
  ASSERT_TRUE(records) << records.error();
  EXPECT_EQ(*records, (Records{{"x", expected, "y"}, {"z"}}));
}

TEST(CsvReader, RecordsKnowTheirNumberLineAndByte) {
  const std::string input =
      "\xEF\xBB\xBF"
      "h1,h2\r\n\r\n\"x\ny\",z\nlast";
  CsvReader reader(csv_text_source(input));
  EXPECT_EQ(positions(reader), (std::vector<Where>{{0, 1, 3}, {1, 3, 12}, {2, 5, 20}}));
}

// Each record's position, with every kind of line end, inside quotes and out, and every line end
// split across the reader's refills.
TEST(CsvReader, PositionsCountMixedLineEndsAcrossRefills) {
  const std::string input = "a\rb\nc\r\nd\n\re\r\n\"f\rg\r\nh\ni\"\rj";
  for (const std::size_t chunk :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{8192}}) {
    CsvReader reader(chunked_source(input, chunk));
    EXPECT_EQ(positions(reader),
              (std::vector<Where>{
                  {0, 1, 0}, {1, 2, 2}, {2, 3, 4}, {3, 4, 7}, {4, 6, 10}, {5, 7, 13}, {6, 11, 24}}))
        << "chunk " << chunk;
  }
}

// UTF-16 text, as a little- or big-endian file with or without its byte-order mark.
std::string utf16(std::u16string_view text, bool big_endian, bool with_mark) {
  std::string bytes;
  auto put = [&](char16_t unit) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    // Each 16-bit unit becomes two bytes, high byte first when big-endian and low byte first
    // otherwise; é, unit 0x00E9, gives E9 00 little-endian and 00 E9 big-endian.
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  };
  // The mark U+FEFF goes first, in the same byte order as the text.
  if (with_mark) {
    put(u'\uFEFF');
  }
  for (const char16_t unit : text) {
    put(unit);
  }
  return bytes;
}

const std::string kFirstByteNotUtf8 =
    "CSV parse error: record 0 (line 1, field: 0, byte: 0): invalid utf-8: invalid UTF-8 in field "
    "0 near byte index 0";

// A Chinese header and an ASCII row, both ending in CR LF. In either byte order the sequence
// starting at the file's first byte is already invalid, so each UTF-16 variant expects index 0.
constexpr std::u16string_view kUtf16Template = u"触发词,描述,内容\r\nabc,def,ghi\r\n";

struct Utf8Case {
  const char* name;
  std::string input;
  std::string error;
  friend void PrintTo(const Utf8Case& tested, std::ostream* out) { *out << tested.name; }
};

class CsvInvalidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(CsvInvalidUtf8, NamesRecordLineFieldAndBytes) {
  CsvReader reader(csv_text_source(GetParam().input));
  auto records = read_all(reader);
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error(), GetParam().error);
}

// The index is where the bad sequence starts within its field. Worked (utf16_ascii_then_more): the
// CR at byte 8 ends record 0, the NUL at byte 9 forms record 1, and record 2 starts at byte 11
// with a NUL, so the byte of é is at index 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvInvalidUtf8,
    ::testing::Values(
        Utf8Case{"gbk_header", "\xB4\xA5\xB7\xA2\xB4\xCA,\xC3\xE8\xCA\xF6\n", kFirstByteNotUtf8},
        Utf8Case{"later_field_after_valid_prefix", "h\r\n\r\n触,ok,ab\xC3(\n",
                 "CSV parse error: record 1 (line 3, field: 2, byte: 5): invalid utf-8: invalid "
                 "UTF-8 in field 2 near byte index 2"},
        Utf8Case{"first_bad_field_wins", "\xFF,\xFE\n", kFirstByteNotUtf8},
        Utf8Case{"after_bom",
                 "\xEF\xBB\xBF"
                 "a,\xED\xA0\x80\n",
                 "CSV parse error: record 0 (line 1, field: 1, byte: 3): invalid utf-8: invalid "
                 "UTF-8 in field 1 near byte index 0"},
        Utf8Case{"cut_sequence_at_end", "ok\n\xE4\xBD",
                 "CSV parse error: record 1 (line 2, field: 0, byte: 3): invalid utf-8: invalid "
                 "UTF-8 in field 0 near byte index 0"},
        Utf8Case{"overlong_slash", "a\xC0\xAF",
                 "CSV parse error: record 0 (line 1, field: 0, byte: 0): invalid utf-8: invalid "
                 "UTF-8 in field 0 near byte index 1"},
        // UTF-16 is no UTF-8 from its first byte on, whichever byte order, with a mark or not.
        Utf8Case{"utf16_little_endian_with_mark", utf16(kUtf16Template, false, true),
                 kFirstByteNotUtf8},
        Utf8Case{"utf16_little_endian_without_mark", utf16(kUtf16Template, false, false),
                 kFirstByteNotUtf8},
        Utf8Case{"utf16_big_endian_with_mark", utf16(kUtf16Template, true, true),
                 kFirstByteNotUtf8},
        Utf8Case{"utf16_big_endian_without_mark", utf16(kUtf16Template, true, false),
                 kFirstByteNotUtf8},
        // ASCII in UTF-16 is UTF-8 with NUL bytes between; the first letter beyond ASCII is not.
        Utf8Case{"utf16_ascii_then_more", utf16(u"ab,c\r\né", false, false),
                 "CSV parse error: record 2 (line 3, field: 0, byte: 11): invalid utf-8: invalid "
                 "UTF-8 in field 0 near byte index 1"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A reader that keeps a few fields reads past the others, quoted ones and line ends included,
// and still counts them.
TEST(CsvReader, KeepsTheFirstFieldsAndCountsAll) {
  // Worked: the first record has five fields, the fourth quoted and holding a comma, a doubled
  // quote and a CR LF. The last line ",,," holds four empty fields.
  const std::string input = "a,b,c,\"d,\"\"e\r\n\",f\ng,h\n\"i\"\n,,,\n";
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{8192}}) {
    // The second argument keeps at most two fields per record, while field_count still counts
    // every field, as the expected pairs show.
    CsvReader reader(chunked_source(input, chunk), 2);
    std::vector<std::pair<std::vector<std::string>, std::uint64_t>> seen;
    CsvRecord record;
    while (auto read = reader.read_record(record)) {
      if (!*read) {
        break;
      }
      seen.emplace_back(record.fields, record.field_count);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::vector<std::string>, std::uint64_t>>{
                        {{"a", "b"}, 5}, {{"g", "h"}, 2}, {{"i"}, 1}, {{"", ""}, 4}}))
        << "chunk " << chunk;
  }
  // Without that argument every field is kept, including the quoted fourth with its quote halved
  // and its CR LF intact.
  CsvReader every_field(csv_text_source(input));
  CsvRecord record;
  ASSERT_TRUE(every_field.read_record(record).value_or(false));
  EXPECT_EQ(record.fields, (std::vector<std::string>{"a", "b", "c", "d,\"e\r\n", "f"}));
  EXPECT_EQ(record.field_count, 5U);
}

// A field that is not kept is checked as a kept one is; the first bad field of the record wins.
TEST(CsvReader, FieldsNotKeptAreCheckedAsUtf8) {
  // In the second case field 3 goes bad at index 1 and field 4 is bad too, yet field 3 is named;
  // the fourth case's field is unclosed, and the end of input still closes it before the check.
  const struct {
    std::string input;
    std::string error;
  } cases[] = {
      {"a,b,c,d,\xFF\n",
       "CSV parse error: record 0 (line 1, field: 4, byte: 0): invalid utf-8: invalid UTF-8 in "
       "field 4 near byte index 0"},
      {"a,b,c,d\xC3,\xFE\n",
       "CSV parse error: record 0 (line 1, field: 3, byte: 0): invalid utf-8: invalid UTF-8 in "
       "field 3 near byte index 1"},
      {"a,\xFF,c,\xFE\n",
       "CSV parse error: record 0 (line 1, field: 1, byte: 0): invalid utf-8: invalid UTF-8 in "
       "field 1 near byte index 0"},
      {"ok\n\"x\",y,z,\"\xE4\xBD\"",
       "CSV parse error: record 1 (line 2, field: 3, byte: 3): invalid utf-8: invalid UTF-8 in "
       "field 3 near byte index 0"},
  };
  for (const auto& tested : cases) {
    // Keeping three fields means fields 3 and 4 are only read past, yet a bad byte in them still
    // fails the read.
    CsvReader reader(csv_text_source(tested.input), 3);
    auto records = read_all(reader);
    ASSERT_FALSE(records) << tested.input;
    EXPECT_EQ(records.error(), tested.error);
  }
}

TEST(CsvReader, PassesOnTheSourcesReadError) {
  int calls = 0;
  // The first call hands over "a,b\nc", and every later call fails with an operating-system style
  // message.
  CsvReader reader([&calls](char* data, std::size_t size) -> Result<std::size_t> {
    if (calls++ == 0) {
      std::memcpy(data, "a,b\nc", std::min<std::size_t>(size, 5));
      return 5;
    }
    return failure("Input/output error (os error 5)");
  });
  CsvRecord record;
  // The LF after b completes the first record from bytes already in hand, so it arrives before the
  // failing call.
  auto first = reader.read_record(record);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(record.fields, (std::vector<std::string>{"a", "b"}));
  // Finishing "c" needs more bytes; the source's error comes back as the reader's error with its
  // text unchanged.
  auto second = reader.read_record(record);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Input/output error (os error 5)");
}

}  // namespace
}  // namespace quillet
