#include "commands/export_snippets.hpp"

#include <fmt/format.h>

#include <iterator>
#include <utility>

#include "data/json_writer.hpp"
#include "data/snippet_store.hpp"
#include "files/file_access.hpp"
#include "io/csv_writer.hpp"
#include "io/export_path.hpp"
#include "log/logging.hpp"
#include "platform/dialogs.hpp"

namespace quillet {

void write_answer_json(const ExportResult& result, std::string& out) {
  out += R"({"path":)";
  write_json_string(result.path, out);
  fmt::format_to(std::back_inserter(out), R"(,"count":{}}})", result.count);
}

Result<ExportResult> export_snippets(const App& app) {
  // Named for the moment the user asked, not the moment the picker closes.
  const std::string name = export_file_name(*app.clock);
  log::info(log::kTargetCommands, "📤 弹出文件夹选择对话框");
  const auto folder = app.dialogs->pick_folder("选择导出文件夹");
  if (!folder) {
    log::info(log::kTargetCommands, "📤 用户取消了导出");
    return failure("已取消");
  }
  const auto target = unique_export_path(*folder, name, *app.clock);
  const std::string path = files::utf8_text(target);
  const SnippetList list = load_snippets(app);
  log::info(log::kTargetCommands, "📤 导出 {} 条触发词到 {}", list.size(), path);
  if (auto written = write_snippets_csv(path, list); !written) {
    log::error(log::kTargetCommands, "📤 导出失败: {}", written.error());
    return failure(std::move(written.error()));
  }
  log::info(log::kTargetCommands, "📤 导出成功: {} ({} 条)", path, list.size());
  // The name of the file actually written, so the page never points the user at another file.
  return ExportResult{files::utf8_text(target.filename()), list.size()};
}

}  // namespace quillet
