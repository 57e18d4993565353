// A window of this program that another program embeds (the tray icon in an XEmbed tray) is a
// GtkPlug, and GTK's count of its held updates can go wrong. GtkWindow holds a window's drawing
// for every resize it asks for and lets it go at each answer; a plug's unmap does not forget the
// requests still unanswered, so when the tray icon is made anew (a tray with its own visual, a
// tray that restarts) while one is pending, the answers let go of holds the new window never
// had: GDK refuses, with a critical in the log. This balances those answers, and only those:
// every other hold and release stays GTK's own, so the icon draws whenever a tray shows it.
#pragma once

namespace quillet {

// After the display is open (after gtk_init); main thread.
void balance_embedded_plug_updates();

}  // namespace quillet
