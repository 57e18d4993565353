// Waits of the GTK display tests: the main loop runs until a condition holds or time is up.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace quillet::testing {

// Runs the main loop until `done` holds or the time is up; tells whether it holds.
inline bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  bool expired = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(limit.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired) {
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!expired) {
    g_source_remove(timer);
  }
  return done();
}

}  // namespace quillet::testing
