// The first half of a CSV import: the user picks a file, its rows are read and split into rows
// with a new trigger and rows whose trigger is already stored. Nothing is changed.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "io/csv_item.hpp"
#include "platform/app.hpp"

namespace quillet {

struct ScanResult {
  CsvItemList items;      // every kept row, in file order
  CsvItemList conflicts;  // the rows whose trigger equals a stored one, byte for byte
  std::uint64_t new_count = 0;

  bool operator==(const ScanResult&) const = default;
};

void write_answer_json(const ScanResult& result, std::string& out);

// "已取消" when the picker is closed without a file; else the file's rows or its message.
Result<ScanResult> scan_import(const App& app);

}  // namespace quillet
