// The X server's current time, for requests a window manager orders by time (focus).
#pragma once

#include <gdk/gdk.h>

namespace quillet {

// GDK_CURRENT_TIME when the window is not on an X display.
guint32 server_time(GdkWindow* window);

}  // namespace quillet
