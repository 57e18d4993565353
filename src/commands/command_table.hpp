// The table of commands: each name with the call that reads its arguments and runs its body.
#pragma once

#include <span>
#include <string_view>

#include "commands/command_answer.hpp"
#include "commands/command_args.hpp"
#include "platform/app.hpp"

namespace quillet {

struct Command {
  std::string_view name;
  CommandAnswer (*run)(const App& app, const CommandArgs& args);
};

std::span<const Command> command_table();

}  // namespace quillet
