// Sends the messages of GLib, GTK, WebKit and the other libraries of the process through the
// program's logging facade, each under its log domain as the target.
#pragma once

namespace quillet {

void route_library_logs();

}  // namespace quillet
