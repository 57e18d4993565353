// One row of an import file, as the CSV layer reads it and the page shows it.
#pragma once

#include <string>
#include <vector>

namespace quillet {

// `tag` is the column "描述".
struct CsvItem {
  std::string trigger;
  std::string tag;
  std::string content;

  bool operator==(const CsvItem&) const = default;
};

using CsvItemList = std::vector<CsvItem>;

}  // namespace quillet
