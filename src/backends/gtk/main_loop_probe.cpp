#include "backends/gtk/main_loop_probe.hpp"

#include <glib.h>

#include <cstdio>

namespace quillet {
namespace {

constexpr const char* kProbeVariable = "QUILLET_LOOP_PROBE";
constexpr guint kTickMilliseconds = 10;
// Delays below this are the ordinary wobble of a timer on a busy machine.
constexpr gint64 kReportedDelayMicroseconds = 20'000;

struct Probe {
  std::FILE* out = nullptr;
  gint64 last_tick = 0;
};

gboolean on_tick(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  const gint64 now = g_get_monotonic_time();
  const gint64 delay = now - probe->last_tick - gint64{kTickMilliseconds} * 1000;
  probe->last_tick = now;
  if (delay >= kReportedDelayMicroseconds) {
    std::fprintf(probe->out, "%lld %.1f\n", static_cast<long long>(now),
                 static_cast<double>(delay) / 1000.0);
    std::fflush(probe->out);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void start_main_loop_probe_if_asked() {
  const char* path = g_getenv(kProbeVariable);
  if (path == nullptr || *path == '\0') {
    return;
  }
  std::FILE* out = std::fopen(path, "ae");
  if (out == nullptr) {
    return;
  }
  // Lives as long as the program.
  auto* probe = new Probe{out, g_get_monotonic_time()};
  g_timeout_add(kTickMilliseconds, &on_tick, probe);
}

}  // namespace quillet
