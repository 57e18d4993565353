// A window of this program that another program embeds (the tray icon in an XEmbed tray) is
// mapped by the embedder, not by GDK. GDK still takes that map for the end of one of its own
// and thaws the window's updates, which it never froze: a critical in the log on every start
// under such a tray. This freezes them first, so the map leaves the count as it was.
#pragma once

namespace quillet {

// After the display is open; main thread.
void balance_embedded_plug_maps();

}  // namespace quillet
