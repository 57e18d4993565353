/*
 * Opens an import file and feeds it through a CsvReader that keeps only the template's columns.
 * The first record is checked as the header, and each later record becomes a CsvItem or is
 * skipped. Every failure comes back as a user-facing message named after the step that failed. The
 * success line is logged only when at least one row was kept.
 */
#include "io/import_csv.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>

#include "files/file_access.hpp"
#include "io/csv_dialect.hpp"
#include "io/csv_reader.hpp"
#include "io/utf8_check.hpp"
#include "log/logging.hpp"
#include "text/unicode_text.hpp"

namespace quillet {

namespace {

using csv::kTemplateColumns;
// U+FEFF, whose UTF-8 is the byte-order mark.
constexpr std::string_view kZeroWidthNoBreakSpace = csv::kByteOrderMark;

// Spreadsheets leave blanks and stray byte-order marks around header names.
std::string_view clean_header_cell(std::string_view cell) {
  cell = text::trim_white_space(cell);
  // The reader skips only one mark at the very start of the input, so further marks reach the
  // cell; a cell holding two marks before "触发词" still matches after this loop.
  while (cell.starts_with(kZeroWidthNoBreakSpace)) {
    cell.remove_prefix(kZeroWidthNoBreakSpace.size());
  }
  return cell;
}

Status check_header(CsvReader& reader) {
  CsvRecord header;
  auto read = reader.read_record(header);
  if (!read) {
    return failure(fmt::format("读取表头失败: {}", read.error()));
  }
  if (!*read) {
    return failure("文件为空，缺少表头");
  }
  // fields never holds more than three because the reader keeps no more, so this only demands at
  // least three; extra header columns pass.
  if (header.fields.size() < kTemplateColumns.size()) {
    return failure("表格格式错误，请按模版格式导入（需要「触发词」「描述」「内容」三列）");
  }
  for (std::size_t column = 0; column < kTemplateColumns.size(); ++column) {
    const std::string_view actual = clean_header_cell(header.fields[column]);
    // Columns are counted from 1 in the message: a first cell "Trigger" gives "第 1
    // 列应为「触发词」，实际为「Trigger」".
    if (actual != kTemplateColumns[column]) {
      return failure(fmt::format("表格格式错误：第 {} 列应为「{}」，实际为「{}」", column + 1,
                                 kTemplateColumns[column], actual));
    }
  }
  return {};
}

Result<std::vector<CsvItem>> read_rows(CsvReader& reader) {
  std::vector<CsvItem> rows;
  CsvRecord record;
  for (;;) {
    auto read = reader.read_record(record);
    if (!read) {
      return failure(fmt::format("读取数据行失败: {}", read.error()));
    }
    if (!*read) {
      return rows;
    }
    // Short records and blank triggers are skipped quietly, not reported as errors.
    if (record.fields.size() < kTemplateColumns.size()) {
      continue;
    }
    const std::string_view trigger = text::trim_white_space(record.fields[csv::kTriggerColumn]);
    if (trigger.empty()) {
      continue;
    }
    // Trigger and description are copied from trimmed views; the content is moved out untrimmed,
    // and the next read_record call fills record again.
    rows.push_back(
        CsvItem{std::string(trigger),
                std::string(text::trim_white_space(record.fields[csv::kDescriptionColumn])),
                std::move(record.fields[csv::kContentColumn])});
  }
}

Result<std::vector<CsvItem>> parse_with(CsvReader& reader, std::string_view path) {
  if (auto header = check_header(reader); !header) {
    return failure(std::move(header.error()));
  }
  auto rows = read_rows(reader);
  if (!rows) {
    return rows;
  }
  // A file with a valid header but only skipped rows fails as well.
  if (rows->empty()) {
    return failure("文件中没有有效数据");
  }
  log::info(log::kTargetIo, "📥 解析完成: {} → {} 条", path, rows->size());
  return rows;
}

}  // namespace

Result<std::vector<CsvItem>> parse_import_csv(std::string_view path) {
  auto file = files::open_file(files::utf8_path(path), files::OpenMode::Read);
  if (!file) {
    return failure(fmt::format("无法打开文件: {}", file.error().text()));
  }
  // Fields after the template's columns are never looked at: a record of a million costs
  // nothing for them.
  CsvReader reader(
      [&file](char* data, std::size_t size) -> Result<std::size_t> {
        // The lambda holds file by reference; reader and file both live only in this function, so
        // the source never outlives the file.
        auto got = files::read_some(*file, data, size);
        if (!got) {
          return failure(got.error());
        }
        return *got;
      },
      kTemplateColumns.size());
  return parse_with(reader, path);
}

}  // namespace quillet
