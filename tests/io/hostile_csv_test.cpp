// Hostile import files at full size: one field of 100 MB, a million rows, a million fields. Each
// is read to the rules' answer, once, holding no more than a few times the file's size (measured
// by what the heap holds, never by time; bench/csv_bench.cpp has the times).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "allocation_meter.hpp"
#include "files.hpp"
#include "files/file_access.hpp"
#include "io/csv_item.hpp"
#include "io/csv_reader.hpp"
#include "io/import_csv.hpp"
#include "temp_dir.hpp"

namespace quillet {
namespace {

using testing::AllocationMeter;

// What reading may hold at its peak, in sizes of its input.
constexpr std::size_t kMemoryFactor = 3;
constexpr std::size_t kHundredMegabytes = 100'000'000;
constexpr std::size_t kMillion = 1'000'000;
constexpr std::string_view kHeader = "触发词,描述,内容\n";

// `count` copies of `unit`, appended a block at a time.
void append_repeated(std::string& out, std::string_view unit, std::size_t count) {
  std::string block;
  for (int i = 0; i < 4096; ++i) {
    block += unit;
  }
  out.reserve(out.size() + unit.size() * count);
  for (; count >= 4096; count -= 4096) {
    out += block;
  }
  for (; count > 0; --count) {
    out += unit;
  }
}

// ---- the reader

TEST(HostileCsvReader, HundredMegabyteQuotedFieldOfLines) {
  // A million lines of 100 bytes inside one quoted field, CR LF and LF taking turns.
  std::string input = "a,\"";
  append_repeated(input, std::string(98, 'x') + "\r\n" + std::string(99, 'y') + "\n", kMillion / 2);
  input += "\",b\nnext";
  const std::string_view field = std::string_view(input).substr(3, kHundredMegabytes);

  AllocationMeter meter;
  CsvReader reader(csv_text_source(input));
  CsvRecord record;
  ASSERT_TRUE(reader.read_record(record).value_or(false));
  ASSERT_EQ(record.fields.size(), 3U);
  EXPECT_EQ(record.fields[1].size(), kHundredMegabytes);
  EXPECT_TRUE(record.fields[1] == field);
  EXPECT_EQ(record.fields[2], "b");
  ASSERT_TRUE(reader.read_record(record).value_or(false));
  EXPECT_EQ(record.line, kMillion + 2);
  EXPECT_EQ(record.byte, input.size() - 4);
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * input.size());
}

TEST(HostileCsvReader, HundredMegabyteBareFieldOfTwoByteCharacters) {
  std::string input = "a,";
  append_repeated(input, "é", kHundredMegabytes / 2);
  input += ",b\n";

  AllocationMeter meter;
  CsvReader reader(csv_text_source(input));
  CsvRecord record;
  ASSERT_TRUE(reader.read_record(record).value_or(false));
  ASSERT_EQ(record.fields.size(), 3U);
  EXPECT_TRUE(record.fields[1] == std::string_view(input).substr(2, kHundredMegabytes));
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * input.size());
  EXPECT_FALSE(reader.read_record(record).value_or(true));
}

TEST(HostileCsvReader, MillionRowsOfEveryLineEndHoldOneRecordAtATime) {
  std::string input;
  input.reserve(5 * kMillion);
  const std::string_view line_ends[] = {"\r", "\n", "\r\n"};
  for (std::size_t row = 0; row < kMillion; ++row) {
    input += "r,s";
    input += line_ends[row % 3];
  }

  AllocationMeter meter;
  CsvReader reader(csv_text_source(input));
  CsvRecord record;
  std::uint64_t records = 0;
  CsvRecord last;
  for (;;) {
    auto read = reader.read_record(record);
    ASSERT_TRUE(read) << read.error();
    if (!*read) {
      break;
    }
    ++records;
    std::swap(last, record);
  }
  EXPECT_EQ(records, kMillion);
  EXPECT_EQ(last.index, kMillion - 1);
  EXPECT_EQ(last.line, kMillion);
  EXPECT_EQ(last.byte, input.size() - 4);
  EXPECT_EQ(last.fields, (std::vector<std::string>{"r", "s"}));
  // Whatever the number of rows: nothing of the records before stays.
  EXPECT_LT(meter.peak_bytes(), std::size_t{64 * 1024});
}

TEST(HostileCsvReader, MillionFieldsHoldOnlyTheKeptOnes) {
  std::string input = "a,b,c";
  append_repeated(input, ",\"x\"", kMillion);
  input += "\nd";

  AllocationMeter meter;
  CsvReader reader(csv_text_source(input), 3);
  CsvRecord record;
  ASSERT_TRUE(reader.read_record(record).value_or(false));
  EXPECT_EQ(record.fields, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(record.field_count, kMillion + 3);
  ASSERT_TRUE(reader.read_record(record).value_or(false));
  EXPECT_EQ(record.fields, std::vector<std::string>{"d"});
  EXPECT_LT(meter.peak_bytes(), std::size_t{64 * 1024});
}

// ---- the import

class HostileImportFile : public ::testing::Test {
 protected:
  // Writes the file and gives its size; the bytes are gone from memory before the parse.
  std::size_t write(std::string bytes) {
    testing::write_file(file(), bytes);
    return bytes.size();
  }
  Result<std::vector<CsvItem>> parse() { return parse_import_csv(files::utf8_text(file())); }

 private:
  std::filesystem::path file() const { return dir_.path() / "import.csv"; }

  testing::TempDir dir_;
};

TEST_F(HostileImportFile, HundredMegabyteContent) {
  std::string bytes(kHeader);
  bytes += "a,b,\"";
  append_repeated(bytes, "内容\"\"", kHundredMegabytes / 8);
  bytes += "\"\n";
  const std::size_t size = write(std::move(bytes));

  AllocationMeter meter;
  auto rows = parse();
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 1U);
  const std::string& content = rows->front().content;
  EXPECT_EQ(content.size(), kHundredMegabytes / 8 * 7);
  EXPECT_TRUE(content.starts_with("内容\"内容\"") && content.ends_with("内容\""));
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * size);
}

TEST_F(HostileImportFile, MillionRows) {
  std::string bytes(kHeader);
  for (std::size_t row = 0; row < kMillion; ++row) {
    bytes += "t" + std::to_string(row) + ",d,c\r\n";
  }
  const std::size_t size = write(std::move(bytes));

  AllocationMeter meter;
  auto rows = parse();
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), kMillion);
  EXPECT_EQ(rows->back(), (CsvItem{"t999999", "d", "c"}));
  // The rows are kept, each three strings, in a list that grows by doubling.
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * size + 2 * kMillion * sizeof(CsvItem));
}

// Fields after the template's three are never used: a million of them cost no memory.
TEST_F(HostileImportFile, MillionFieldsInTheHeaderAndInARow) {
  std::string header(kHeader.substr(0, kHeader.size() - 1));
  append_repeated(header, ",备注", kMillion);
  std::string row = "a,b,c";
  append_repeated(row, ",", kMillion);
  const std::size_t size = write(header + "\n" + row + "\n");

  AllocationMeter meter;
  auto rows = parse();
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(*rows, (std::vector<CsvItem>{{"a", "b", "c"}}));
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * size);
}

}  // namespace
}  // namespace quillet
