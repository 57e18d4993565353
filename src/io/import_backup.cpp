#include "io/import_backup.hpp"

#include <fmt/format.h>

#include "data/snippet_store.hpp"
#include "io/csv_writer.hpp"
#include "log/logging.hpp"

namespace quillet {

Result<std::string> backup_before_import(const App& app, const SnippetList& list) {
  const std::string path =
      (data_dir(app) / fmt::format("backup_before_import_{}.csv", now_unix_seconds(*app.clock)))
          .string();
  if (auto written = write_snippets_csv(path, list); !written) {
    return failure(std::move(written.error()));
  }
  log::info(log::kTargetIo, "📦 导入前备份: {}", path);
  return path;
}

}  // namespace quillet
