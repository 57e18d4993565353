// The program's main body, the same on every system: logging, the single instance, the dialogs,
// start with the system, then the window, the setup step and the event loop. It never returns.
#pragma once

#include "platform/system.hpp"

namespace quillet {

[[noreturn]] void run_application(System& system);

}  // namespace quillet
