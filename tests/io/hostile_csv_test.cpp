// Hostile import files at full size: one field of 100 MB, a million rows, a million fields. Each
// is read to the rules' answer, once, holding no more than a few times the file's size (measured
// by what the heap holds, never by time; bench/csv_bench.cpp has the times).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "allocation_meter.hpp"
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

// A large input made as it is read: `head`, `count` copies of `unit`, then `tail`. A test never
// holds its whole input, so what the heap holds meanwhile is the reader's.
class RepeatedText {
 public:
  RepeatedText(std::string head, std::string_view unit, std::size_t count, std::string tail)
      : head_(std::move(head)), unit_size_(unit.size()), count_(count), tail_(std::move(tail)) {
    // Copies of the unit side by side, so that each piece is copied in large runs.
    while (units_.size() < 4096) {
      units_ += unit;
    }
  }

  std::size_t size() const { return head_.size() + repeated_size() + tail_.size(); }

  // The bytes from `at`, as many as fit into `size`; 0 at the end.
  std::size_t copy(std::size_t at, char* data, std::size_t size) const {
    std::size_t copied = 0;
    while (copied < size && at < this->size()) {
      std::string_view piece;
      if (at < head_.size()) {
        piece = std::string_view(head_).substr(at);
      } else if (at < head_.size() + repeated_size()) {
        const std::size_t into = at - head_.size();
        piece = std::string_view(units_).substr(into % unit_size_, repeated_size() - into);
      } else {
        piece = std::string_view(tail_).substr(at - head_.size() - repeated_size());
      }
      const std::size_t count = std::min(size - copied, piece.size());
      std::memcpy(data + copied, piece.data(), count);
      copied += count;
      at += count;
    }
    return copied;
  }

  CsvByteSource source() const {
    return
        [this, at = std::size_t{0}](char* data, std::size_t size) mutable -> Result<std::size_t> {
          const std::size_t copied = copy(at, data, size);
          at += copied;
          return copied;
        };
  }

  void write_to(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> piece(1 << 20);
    for (std::size_t at = 0; at < size();) {
      const std::size_t copied = copy(at, piece.data(), piece.size());
      out.write(piece.data(), static_cast<std::streamsize>(copied));
      at += copied;
    }
  }

  // Whether text is the repeated part alone.
  bool is_the_repeated_part(std::string_view text) const {
    if (text.size() != repeated_size()) {
      return false;
    }
    for (std::size_t at = 0; at < text.size(); at += units_.size() / unit_size_ * unit_size_) {
      const std::string_view run = text.substr(at, units_.size() / unit_size_ * unit_size_);
      if (run != std::string_view(units_).substr(0, run.size())) {
        return false;
      }
    }
    return true;
  }

 private:
  std::size_t repeated_size() const { return unit_size_ * count_; }

  std::string head_;
  std::string units_;
  std::size_t unit_size_;
  std::size_t count_;
  std::string tail_;
};

// ---- the reader

TEST(HostileCsvReader, HundredMegabyteQuotedFieldOfLines) {
  // A million lines of 100 bytes inside one quoted field, CR LF and LF taking turns.
  const RepeatedText input("a,\"", std::string(98, 'x') + "\r\n" + std::string(99, 'y') + "\n",
                           kMillion / 2, "\",b\nnext");

  AllocationMeter meter;
  CsvReader reader(input.source());
  CsvRecord record;
  ASSERT_TRUE(reader.read_record(record).value_or(false));
  ASSERT_EQ(record.fields.size(), 3U);
  EXPECT_EQ(record.fields[1].size(), kHundredMegabytes);
  EXPECT_TRUE(input.is_the_repeated_part(record.fields[1]));
  EXPECT_EQ(record.fields[2], "b");
  ASSERT_TRUE(reader.read_record(record).value_or(false));
  EXPECT_EQ(record.line, kMillion + 2);
  EXPECT_EQ(record.byte, input.size() - 4);
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * input.size());
}

TEST(HostileCsvReader, HundredMegabyteBareFieldOfTwoByteCharacters) {
  const RepeatedText input("a,", "é", kHundredMegabytes / 2, ",b\n");

  AllocationMeter meter;
  CsvReader reader(input.source());
  CsvRecord record;
  ASSERT_TRUE(reader.read_record(record).value_or(false));
  ASSERT_EQ(record.fields.size(), 3U);
  EXPECT_TRUE(input.is_the_repeated_part(record.fields[1]));
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * input.size());
  EXPECT_FALSE(reader.read_record(record).value_or(true));
}

TEST(HostileCsvReader, MillionRowsOfEveryLineEndHoldOneRecordAtATime) {
  // A third of the rows end with CR, a third with LF, a third with CR LF.
  const RepeatedText input("", "r,s\rr,s\nr,s\r\n", (kMillion - 1) / 3, "r,s\r");

  AllocationMeter meter;
  CsvReader reader(input.source());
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
  const RepeatedText input("a,b,c", ",\"x\"", kMillion, "\nd");

  AllocationMeter meter;
  CsvReader reader(input.source(), 3);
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
  // Writes the file and gives its size.
  std::size_t write(const RepeatedText& text) {
    text.write_to(file());
    return text.size();
  }
  Result<std::vector<CsvItem>> parse() { return parse_import_csv(files::utf8_text(file())); }

 private:
  std::filesystem::path file() const { return dir_.path() / "import.csv"; }

  testing::TempDir dir_;
};

TEST_F(HostileImportFile, HundredMegabyteContent) {
  const std::size_t size = write(
      RepeatedText(std::string(kHeader) + "a,b,\"", "内容\"\"", kHundredMegabytes / 8, "\"\n"));

  AllocationMeter meter;
  auto rows = parse();
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 1U);
  EXPECT_TRUE(RepeatedText("", "内容\"", kHundredMegabytes / 8, "")
                  .is_the_repeated_part(rows->front().content));
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * size);
}

TEST_F(HostileImportFile, MillionRows) {
  const std::size_t size =
      write(RepeatedText(std::string(kHeader), "trigger,描述,内容\r\n", kMillion, ""));

  AllocationMeter meter;
  auto rows = parse();
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), kMillion);
  EXPECT_EQ(rows->back(), (CsvItem{"trigger", "描述", "内容"}));
  // The rows are kept, each three strings, in a list that grows by doubling.
  EXPECT_LE(meter.peak_bytes(), kMemoryFactor * size + 2 * kMillion * sizeof(CsvItem));
}

// Fields after the template's three are never used: a million of them cost no memory.
TEST_F(HostileImportFile, MillionFieldsInTheHeaderOrInARow) {
  const RepeatedText texts[] = {
      {std::string(kHeader.substr(0, kHeader.size() - 1)), ",备注", kMillion, "\na,b,c\n"},
      {std::string(kHeader) + "a,b,c", ",", kMillion, "\n"}};
  for (const RepeatedText& text : texts) {
    const std::size_t size = write(text);
    AllocationMeter meter;
    auto rows = parse();
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows, (std::vector<CsvItem>{{"a", "b", "c"}}));
    EXPECT_LE(meter.peak_bytes(), kMemoryFactor * size);
  }
}

}  // namespace
}  // namespace quillet
