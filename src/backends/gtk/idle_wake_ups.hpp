// Keeps the program quiet while it waits hidden in the tray. WebKit's UI-side memory pressure
// monitor wakes every few seconds to read the memory cgroup's files one byte a call; what it
// would tell (free caches under system memory pressure) matters little for one small page that
// lives as long as the program.
#pragma once

namespace quillet {

// Call before GTK starts and before any thread exists (it changes the environment). A value the
// user has set already is kept.
void quiet_idle_wake_ups();

}  // namespace quillet
