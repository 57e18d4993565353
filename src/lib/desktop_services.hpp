// The X11 services of the running program: the global input hook, the key sender and the
// clipboard, put into the application handle.
#pragma once

#include "platform/app.hpp"
#include "platform/result.hpp"

namespace quillet {

// Lets Xlib serve the backends' threads; must come before the toolkit opens its display.
Status prepare_x11_threads();

Status add_desktop_services(App& app);

// Losing the X server ends the program with exit code 1, from whichever connection notices it
// first; `last_words` runs before, with the display's name. Call after the toolkit opened its
// display (it replaces the toolkit's own handler, which ends the program without a word).
void end_with_the_display(void (*last_words)(const char* display));

}  // namespace quillet
