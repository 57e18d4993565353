#include "lib/desktop_services.hpp"

// Xlib comes last and alone here: its macros (KeyPress, Status) clash with the program's names.
#include <X11/Xlib.h>
#undef Status

namespace quillet {

Status prepare_x11_threads() {
  if (XInitThreads() == 0) {
    return failure("Xlib cannot be used from several threads");
  }
  return {};
}

}  // namespace quillet
