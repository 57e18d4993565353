/*
 * Turns WebKit's memory pressure monitor off unless the environment already sets it.
 */
#include "backends/gtk/idle_wake_ups.hpp"

#include <glib.h>

namespace quillet {

void quiet_idle_wake_ups() {
  g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);
}

}  // namespace quillet
