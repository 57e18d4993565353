// The CSV dialect of import and export files and the template's columns, in one place for the
// reader, the writer and the import: comma-separated, double-quoted fields with a doubled quote
// for a quote, a UTF-8 byte-order mark before the header "触发词","描述","内容".
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quillet::csv {

inline constexpr char kSeparator = ',';
inline constexpr char kQuote = '"';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';

// What the writer ends every record with; the reader takes CR, LF and CR LF alike.
inline constexpr std::string_view kRecordEnd = "\n";

// A field holding any of these is written quoted.
inline constexpr std::string_view kCharactersNeedingQuotes = ",\"\r\n";

// The writer starts every file with it; the reader skips one at the very start.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The template's header cells, in column order, and where each column stands.
inline constexpr std::array<std::string_view, 3> kTemplateColumns = {"触发词", "描述", "内容"};
inline constexpr std::size_t kTriggerColumn = 0;
inline constexpr std::size_t kDescriptionColumn = 1;
inline constexpr std::size_t kContentColumn = 2;

}  // namespace quillet::csv
