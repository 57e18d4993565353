#include "commands/command_table.hpp"

#include <optional>
#include <tuple>
#include <utility>

#include "commands/commit_import.hpp"
#include "commands/export_snippets.hpp"
#include "commands/listener_commands.hpp"
#include "commands/repair_command.hpp"
#include "commands/scan_import.hpp"
#include "commands/snippet_commands.hpp"

namespace quillet {

namespace {

// How one argument is read: its key and the reader for its type.
struct TextArg {
  std::string_view key;
  Result<std::string> read(const CommandArgs& args) const { return args.text(key); }
};
struct BoolArg {
  std::string_view key;
  Result<bool> read(const CommandArgs& args) const { return args.boolean(key); }
};
struct CsvItemsArg {
  std::string_view key;
  Result<CsvItemList> read(const CommandArgs& args) const { return args.csv_items(key); }
};
struct ConflictDecisionsArg {
  std::string_view key;
  Result<ConflictDecisionList> read(const CommandArgs& args) const {
    return args.conflict_decisions(key);
  }
};

// Reads the arguments in the order given, stops at the first that fails and answers its error;
// only when all are read does `body` run, with the handle and the values in the same order.
template <class Body, class... Args>
CommandAnswer with_args(const App& app, const CommandArgs& args, Body body, Args... specs) {
  std::optional<std::string> error;
  auto read = [&](const auto& spec) {
    std::optional<typename decltype(spec.read(args))::value_type> value;
    if (!error) {
      auto result = spec.read(args);
      if (result) {
        value = std::move(*result);
      } else {
        error = std::move(result.error());
      }
    }
    return value;
  };
  // A braced list is evaluated left to right, so the keys are read in the table's order.
  std::tuple values{read(specs)...};
  if (error) {
    return error_answer(*error);
  }
  return std::apply([&](auto&... value) { return answer_of(body(app, std::move(*value)...)); },
                    values);
}

// The whole vocabulary of the page's bridge, one entry per command: its name, then the call that
// reads its arguments (key and type, in order) and runs its body. A body takes the application
// handle and the argument values and gives T, Result<T> or Status, where T has a
// write_answer_json overload; a command without arguments answers its body's result directly.
constexpr Command kCommands[] = {
    {"get_snippets",
     [](const App& app, const CommandArgs&) { return answer_of(get_snippets(app)); }},
    {"add_snippet",
     [](const App& app, const CommandArgs& args) {
       return with_args(app, args, add_snippet, TextArg{"trigger"}, TextArg{"content"},
                        TextArg{"tag"});
     }},
    {"update_snippet",
     [](const App& app, const CommandArgs& args) {
       return with_args(app, args, update_snippet, TextArg{"id"}, TextArg{"trigger"},
                        TextArg{"content"}, TextArg{"tag"});
     }},
    {"delete_snippet",
     [](const App& app, const CommandArgs& args) {
       return with_args(app, args, delete_snippet, TextArg{"id"});
     }},
    {"toggle_listener",
     [](const App& app, const CommandArgs& args) {
       return with_args(
           app, args, [](const App&, bool enabled) { return toggle_listener(enabled); },
           BoolArg{"enabled"});
     }},
    {"get_listener_status",
     [](const App&, const CommandArgs&) { return answer_of(get_listener_status()); }},
    {"scan_import", [](const App& app, const CommandArgs&) { return answer_of(scan_import(app)); }},
    {"commit_import",
     [](const App& app, const CommandArgs& args) {
       return with_args(app, args, commit_import, CsvItemsArg{"items"},
                        ConflictDecisionsArg{"decisions"});
     }},
    {"export_snippets",
     [](const App& app, const CommandArgs&) { return answer_of(export_snippets(app)); }},
    {"repair_data", [](const App& app, const CommandArgs&) { return answer_of(repair_data(app)); }},
};

}  // namespace

std::span<const Command> command_table() {
  return kCommands;
}

}  // namespace quillet
