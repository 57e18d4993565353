// The program's main body: logging, the single instance, the dialogs, start with the system,
// then the window, the setup step and the event loop. It never returns.
#pragma once

namespace quillet {

[[noreturn]] void run_application();

}  // namespace quillet
