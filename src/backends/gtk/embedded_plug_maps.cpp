/*
 * On an X11 display, puts a filter before GDK's handling of every window's MapNotify. When the
 * mapped window belongs to an embedded GtkPlug, the filter freezes its toplevel updates, so GDK's
 * thaw on that map leaves the count balanced.
 */
#include "backends/gtk/embedded_plug_maps.hpp"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>

namespace quillet {
namespace {

GdkFilterReturn before_gdk_sees(GdkXEvent* native, GdkEvent* /*event*/, gpointer /*data*/) {
  const auto* x = static_cast<const XEvent*>(native);
  // Only the notice sent to the mapped window itself, not the copy its parent receives.
  if (x->type != MapNotify || x->xmap.event != x->xmap.window) {
    return GDK_FILTER_CONTINUE;
  }
  // A window GDK does not know has no widget to check.
  GdkWindow* window = gdk_x11_window_lookup_for_display(gdk_display_get_default(), x->xmap.window);
  gpointer widget = nullptr;
  if (window != nullptr) {
    gdk_window_get_user_data(window, &widget);
  }
  // An embedded plug is mapped by its embedder only: GDK's own show froze nothing.
  if (widget != nullptr && GTK_IS_PLUG(widget) && gtk_plug_get_embedded(GTK_PLUG(widget))) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_freeze_toplevel_updates_libgtk_only(window);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace

void balance_embedded_plug_maps() {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    // Added once for all windows and never removed; on other displays nothing is installed.
    gdk_window_add_filter(nullptr, &before_gdk_sees, nullptr);
  }
}

}  // namespace quillet
