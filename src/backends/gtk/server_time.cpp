#include "backends/gtk/server_time.hpp"

// Kept apart: the X11 headers define macros (Status, Bool) that clash with the program's names.
#include <gdk/gdkx.h>

namespace quillet {

guint32 server_time(GdkWindow* window) {
  if (!GDK_IS_X11_WINDOW(window)) {
    return GDK_CURRENT_TIME;
  }
  return gdk_x11_get_server_time(window);
}

}  // namespace quillet
