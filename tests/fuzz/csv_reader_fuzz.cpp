// Fuzzes the import's CSV reader: any bytes must read without a crash, the same whether they
// arrive whole or a few bytes at a time, and every field handed out must be UTF-8 whose
// trimmed form is a part of it. A reader that keeps the import's three fields must give the
// same records cut to those, and the same error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "io/csv_reader.hpp"
#include "io/utf8_check.hpp"
#include "text/unicode_text.hpp"

namespace {

using quillet::CsvByteSource;
using quillet::CsvReader;
using quillet::CsvRecord;
using quillet::Result;

struct Outcome {
  std::vector<CsvRecord> records;
  std::string error;
};

constexpr std::size_t kImportFields = 3;

Outcome read_all(CsvByteSource source, std::size_t kept_fields = CsvReader::kEveryField) {
  Outcome outcome;
  CsvReader reader(std::move(source), kept_fields);
  CsvRecord record;
  for (;;) {
    auto read = reader.read_record(record);
    if (!read) {
      outcome.error = read.error();
      return outcome;
    }
    if (!*read) {
      return outcome;
    }
    outcome.records.push_back(record);
  }
}

CsvByteSource chunked(std::string_view text, std::size_t chunk) {
  return [text, chunk](char* data, std::size_t size) mutable -> Result<std::size_t> {
    const std::size_t count = std::min({size, chunk, text.size()});
    std::copy_n(text.data(), count, data);
    text.remove_prefix(count);
    return count;
  };
}

bool same(const CsvRecord& a, const CsvRecord& b) {
  return a.fields == b.fields && a.field_count == b.field_count && a.index == b.index &&
         a.line == b.line && a.byte == b.byte;
}

// The same record, with the fields that kept_fields keeps.
bool same_kept(const CsvRecord& every, const CsvRecord& kept) {
  const std::size_t count = std::min(every.fields.size(), kImportFields);
  return kept.fields.size() == count &&
         std::equal(kept.fields.begin(), kept.fields.end(), every.fields.begin()) &&
         kept.field_count == every.fields.size() && kept.field_count == every.field_count &&
         kept.index == every.index && kept.line == every.line && kept.byte == every.byte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome whole = read_all(quillet::csv_text_source(text));
  const Outcome pieces = read_all(chunked(text, 1 + size % 7));
  if (whole.error != pieces.error || whole.records.size() != pieces.records.size() ||
      !std::equal(whole.records.begin(), whole.records.end(), pieces.records.begin(), same)) {
    std::abort();
  }
  const Outcome kept = read_all(chunked(text, 1 + size % 5), kImportFields);
  if (whole.error != kept.error || whole.records.size() != kept.records.size() ||
      !std::equal(whole.records.begin(), whole.records.end(), kept.records.begin(), same_kept)) {
    std::abort();
  }
  for (const CsvRecord& record : whole.records) {
    if (record.fields.empty() || record.byte >= size) {
      std::abort();
    }
    for (const std::string& field : record.fields) {
      if (quillet::valid_utf8_prefix(field) != field.size()) {
        std::abort();
      }
      const std::string_view trimmed = quillet::text::trim_white_space(field);
      if (trimmed.data() < field.data() ||
          trimmed.data() + trimmed.size() > field.data() + field.size() ||
          quillet::text::trim_white_space(trimmed) != trimmed) {
        std::abort();
      }
    }
  }
  return 0;
}
