// The native end of the page's requests on the program's own scheme: "/ipc/<name>" calls a
// command, every other path is an embedded file of the page.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/handle_command.hpp"
#include "lib/embedded_assets.hpp"
#include "platform/page_request.hpp"

namespace quillet {

// Runs a command by name with the JSON argument text; none when no command has that name.
using CommandRunner =
    std::function<std::optional<CommandAnswer>(std::string_view name, std::string_view args)>;

// A POST to "/ipc/<name>" answers 200 with the command's JSON result, or 400 with its error text
// as one JSON string ("Command <name> not found" for a name no command has). Other requests get
// the asset under their path with the page's content policy, or 404.
PageResponse answer_page_request(const PageRequest& request, std::span<const EmbeddedAsset> assets,
                                 const CommandRunner& run_command);

// "%41b" -> "Ab"; none when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace quillet
