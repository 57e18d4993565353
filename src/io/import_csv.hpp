// Reading an import file of the template layout into rows: the header must name the columns
// "触发词", "描述", "内容" in this order; rows with fewer than three fields or a blank trigger are
// skipped; trigger and description are trimmed, the content is kept as it stands.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "io/csv_item.hpp"

namespace quillet {

// The kept rows in file order, or the message that tells the user what is wrong with the file.
Result<std::vector<CsvItem>> parse_import_csv(std::string_view path);

}  // namespace quillet
