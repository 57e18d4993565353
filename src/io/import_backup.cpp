#include "io/import_backup.hpp"

#include <fmt/format.h>

#include "data/snippet_store.hpp"
#include "files/file_access.hpp"
#include "io/csv_writer.hpp"
#include "log/logging.hpp"

namespace quillet {

Result<std::string> backup_before_import(const App& app, const SnippetList& list) {
  const std::string path = files::utf8_text(
      data_dir(app) / fmt::format("backup_before_import_{}.csv", now_unix_seconds(*app.clock)));
  if (auto written = write_snippets_csv(path, list); !written) {
    return failure(std::move(written.error()));
  }
  log::info(log::kTargetIo, "📦 导入前备份: {}", path);
  return path;
}

}  // namespace quillet
