// The native end of the page's command bridge: answers the page's named commands.
#pragma once

#include <optional>
#include <string_view>

#include "commands/command_answer.hpp"
#include "platform/app.hpp"

namespace quillet {

// `args_json` is the argument object as JSON text. A name that is no command (compared byte for
// byte) gives nullopt and nothing runs; the shell then answers "Command <name> not found".
// Otherwise exactly one answer: a missing or ill-typed argument is refused before the command's
// body runs, so such a call reads and writes nothing.
std::optional<CommandAnswer> handle_command(const App& app, std::string_view name,
                                            std::string_view args_json) noexcept;

}  // namespace quillet
