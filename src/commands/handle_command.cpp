/*
 * Finds the request's name in the command table by a linear search, parses its argument JSON and
 * runs the entry; any exception is logged and answered as an error, so the noexcept function still
 * returns.
 */
#include "commands/handle_command.hpp"

#include <algorithm>
#include <exception>

#include "commands/command_table.hpp"
#include "log/logging.hpp"

namespace quillet {

std::optional<CommandAnswer> handle_command(const App& app, std::string_view name,
                                            std::string_view args_json) noexcept {
  const auto table = command_table();
  const auto command = std::find_if(table.begin(), table.end(),
                                    [name](const Command& entry) { return entry.name == name; });
  if (command == table.end()) {
    return std::nullopt;
  }
  // Every recognised request gets its one answer, even when a body runs out of memory.
  try {
    auto args = CommandArgs::parse(command->name, args_json);
    if (!args) {
      // Malformed or non-object JSON answers here, before any argument reader or body runs.
      return error_answer(args.error());
    }
    return command->run(app, *args);
  } catch (const std::exception& e) {
    log::error(log::kTargetCommands, "⚠️ 命令 {} 失败: {}", name, e.what());
    return error_answer(e.what());
  }
}

}  // namespace quillet
