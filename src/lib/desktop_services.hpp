// The X11 services of the running program: the global input hook, the key sender and the
// clipboard, put into the application handle.
#pragma once

#include "platform/app.hpp"
#include "platform/result.hpp"

namespace quillet {

// Lets Xlib serve the backends' threads; must come before the toolkit opens its display.
Status prepare_x11_threads();

Status add_desktop_services(App& app);

}  // namespace quillet
