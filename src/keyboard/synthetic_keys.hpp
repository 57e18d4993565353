// The keystrokes an expansion sends to the focused application, by key position.
#pragma once

#include <cstddef>

#include "platform/app.hpp"

namespace quillet {

// n times: Backspace press, 5 ms, Backspace release, 5 ms; each stroke a request of its own.
void send_backspaces(const App& app, std::size_t count);

// Ctrl+V as one request: Ctrl press, V press, V release, Ctrl release.
void send_paste(const App& app);

}  // namespace quillet
