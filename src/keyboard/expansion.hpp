// One expansion run: match the typed word against the freshly loaded snippets and, on a hit,
// erase the word with Backspaces and paste the content through the clipboard. Every run ends
// with the typed word cleared and REPLACING off, also when the paste step fails.
#pragma once

#include <string_view>

#include "keyboard/expansion_job.hpp"
#include "platform/app.hpp"

namespace quillet {

// The body of an expansion thread.
void expand_typed_word(ExpansionJob job);

// Erases the typed word (plus the trigger's own character when extra) and pastes the content:
// as text when it lacks "<" or ">", otherwise as HTML with the earlier clipboard text put back.
void enter_replace(const App& app, std::string_view word, std::string_view content, bool extra);

// The program's ExpansionLauncher: a new detached thread. A thread that cannot be created
// ends the process.
void start_expansion_thread(ExpansionJob job) noexcept;

}  // namespace quillet
