// The CSV reader of the import, in the dialect of csv_dialect.hpp: comma-separated, double-quoted
// fields (a doubled quote stands for one), records ended by CR, LF or CRLF, empty lines skipped,
// one leading byte-order mark skipped, any number of fields per record, nothing trimmed. Text that
// breaks the quoting rules is read leniently and never an error; the only errors are a failed read
// and a record that is not UTF-8. It reads in one pass, each byte once, and holds one record at a
// time; a reader told to keep a few fields holds no more than those of a record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace quillet {

struct CsvRecord {
  std::vector<std::string> fields;  // the record's first fields, as many as the reader keeps
  std::uint64_t field_count = 0;    // every field of the record, kept or not
  std::uint64_t index = 0;          // records before this one (empty lines are no records)
  std::uint64_t line = 0;           // line on which the record starts, from 1
  std::uint64_t byte = 0;           // offset in the input at which the record starts
};

// Fills up to size bytes at data; 0 at the end of the input, or the error text of a failed read.
using CsvByteSource = std::function<Result<std::size_t>(char* data, std::size_t size)>;

class CsvReader {
 public:
  static constexpr std::size_t kEveryField = std::numeric_limits<std::size_t>::max();

  // Hands out the first kept_fields fields of each record. The fields after them are read and
  // checked as UTF-8 all the same, but not kept.
  explicit CsvReader(CsvByteSource source, std::size_t kept_fields = kEveryField);

  // Reads the next record into record: true when one was read, false at the end of the input.
  // Fails with the source's error text, or with the record's position for invalid UTF-8.
  Result<bool> read_record(CsvRecord& record);

 private:
  Result<bool> fill();
  Status skip_byte_order_mark();

  CsvByteSource source_;
  std::size_t kept_fields_;
  std::string dropped_field_;  // the field being read past kept_fields_, forgotten at its end
  std::array<char, 8192> buffer_{};
  std::size_t buffered_ = 0;
  std::size_t at_ = 0;
  std::uint64_t offset_ = 0;  // input offset of buffer_[0]
  std::uint64_t line_ = 1;
  std::uint64_t records_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool last_was_cr_ = false;
};

// A source over text held in memory (tests, fuzzing). text must outlive the source.
CsvByteSource csv_text_source(std::string_view text);

}  // namespace quillet
