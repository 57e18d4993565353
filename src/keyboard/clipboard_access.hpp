// The expansion run's clipboard operations. Outcomes are not reported: the run goes on and
// pastes whatever the clipboard holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/app.hpp"

namespace quillet {

// Replaces the clipboard's content by the text; a busy clipboard is given up silently.
void set_clipboard_text(const App& app, std::string_view text);

// The clipboard's text, or none.
std::optional<std::string> read_clipboard_text(const App& app);

// Replaces the clipboard's content by the plain rendering and the HTML document together.
// One attempt; when the clipboard cannot be taken it logs that and stays as it was.
void set_clipboard_html(const App& app, std::string_view document, std::string_view plain);

}  // namespace quillet
