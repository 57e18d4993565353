// Xlib's process-wide settings: threads, and what a lost connection to the X server does.
#pragma once

#include "base/result.hpp"

namespace quillet {

// Lets Xlib serve the backends' threads; must come before the toolkit opens its display.
Status prepare_x11_threads();

// Losing the X server ends the program with exit code 1, from whichever connection notices it
// first; `last_words` runs before, with the display's name. Call after the toolkit opened its
// display (it replaces the toolkit's own handler, which ends the program without a word).
void end_with_the_display(void (*last_words)(const char* display));

}  // namespace quillet
