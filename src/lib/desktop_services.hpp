// The X11 services of the running program: the global input hook, the key sender and the
// clipboard, put into the application handle.
#pragma once

#include "platform/app.hpp"
#include "platform/result.hpp"

namespace quillet {

Status add_desktop_services(App& app);

}  // namespace quillet
