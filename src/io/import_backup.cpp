/*
 * Names the backup after the clock's Unix seconds and hands the data folder's numbered candidates
 * to write_snippets_csv_to_new_file, which takes the first free one.
 */
#include "io/import_backup.hpp"

#include <fmt/format.h>

#include "data/snippet_store.hpp"
#include "files/file_access.hpp"
#include "io/csv_writer.hpp"
#include "io/export_path.hpp"
#include "log/logging.hpp"

namespace quillet {

Result<std::string> backup_before_import(const App& app, const SnippetList& list) {
  const std::string name = fmt::format("backup_before_import_{}.csv", now_unix_seconds(*app.clock));
  auto written =
      write_snippets_csv_to_new_file(numbered_file_names(data_dir(app), name, *app.clock), list);
  if (!written) {
    return failure(std::move(written.error()));
  }
  // The path as UTF-8 text serves both the log line and the caller.
  std::string path = files::utf8_text(*written);
  log::info(log::kTargetIo, "📦 导入前备份: {}", path);
  return path;
}

}  // namespace quillet
