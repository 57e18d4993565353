/*
 * Installs a GLib structured log writer that takes the domain and message from each record's
 * fields, drops what GLib's default writer would drop, and passes the rest to log::write at a
 * level mapped from the flags. A record with no domain goes under the target "glib". Every record
 * is reported as handled, so GLib prints nothing itself.
 */
#include "backends/gtk/glib_log.hpp"

#include <glib.h>

#include <string>
#include <string_view>

#include "log/logging.hpp"

namespace quillet {
namespace {

// The most severe bit decides: a record flagged both warning and critical maps to Error, and one
// with none of the listed bits, such as debug, falls to Debug.
log::Level level_of(GLogLevelFlags flags) {
  if ((flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0) {
    return log::Level::Error;
  }
  if ((flags & G_LOG_LEVEL_WARNING) != 0) {
    return log::Level::Warn;
  }
  if ((flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) != 0) {
    return log::Level::Info;
  }
  return log::Level::Debug;
}

GLogWriterOutput write_record(GLogLevelFlags flags, const GLogField* fields, gsize count,
                              gpointer /*data*/) {
  std::string_view domain;
  std::string_view message;
  for (gsize i = 0; i < count; ++i) {
    const std::string_view key = fields[i].key;
    if (fields[i].value == nullptr) {
      continue;
    }
    const auto* text = static_cast<const char*>(fields[i].value);
    // A negative length marks a NUL-terminated value, so its size is measured; otherwise the given
    // length bounds the view.
    const size_t length = fields[i].length < 0 ? std::string_view(text).size()
                                               : static_cast<size_t>(fields[i].length);
    if (key == "GLIB_DOMAIN") {
      domain = std::string_view(text, length);
    } else if (key == "MESSAGE") {
      message = std::string_view(text, length);
    }
  }
  const std::string target = domain.empty() ? std::string("glib") : std::string(domain);
  // Debug records follow GLib's own rule: only the domains G_MESSAGES_DEBUG names.
  if (g_log_writer_default_would_drop(flags, domain.empty() ? nullptr : target.c_str())) {
    return G_LOG_WRITER_HANDLED;
  }
  log::write(level_of(flags), target, message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void route_library_logs() {
  g_log_set_writer_func(&write_record, nullptr, nullptr);
}

}  // namespace quillet
