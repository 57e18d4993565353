#include "backends/gtk/embedded_plug_updates.hpp"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>

namespace quillet {
namespace {

// Holds taken on a window for an event that GTK has not handled yet.
constexpr const char* kPendingHolds = "quillet-pending-holds";

bool is_plug(GdkWindow* window) {
  gpointer widget = nullptr;
  gdk_window_get_user_data(window, &widget);
  return widget != nullptr && GTK_IS_PLUG(widget);
}

unsigned pending_holds(GdkWindow* window) {
  return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(window), kPendingHolds));
}

void set_pending_holds(GdkWindow* window, unsigned holds) {
  g_object_set_data(G_OBJECT(window), kPendingHolds, GUINT_TO_POINTER(holds));
}

// Whether the window's drawing is held: an update asked for now is not done at once. A window
// that is not viewable cannot be asked, and counts as held.
bool drawing_held(GdkWindow* window) {
  if (!gdk_window_is_viewable(window)) {
    return true;
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_invalidate_rect(window, nullptr, FALSE);
  gdk_window_process_updates(window, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  cairo_region_t* left = gdk_window_get_update_area(window);
  if (left == nullptr) {
    return false;
  }
  cairo_region_destroy(left);
  gdk_window_invalidate_rect(window, nullptr, FALSE);  // drawn once the hold ends
  return true;
}

// A map (GDK's own release, while it reads the event) and an answer to a resize (GtkWindow's,
// while it handles it) are where holds are let go. One more hold is taken before either sees
// the event.
GdkFilterReturn before_gdk_sees(GdkXEvent* native, GdkEvent* /*event*/, gpointer /*data*/) {
  const auto* x = static_cast<const XEvent*>(native);
  const bool own_map = x->type == MapNotify && x->xmap.event == x->xmap.window;
  const bool own_configure =
      x->type == ConfigureNotify && x->xconfigure.event == x->xconfigure.window;
  if (!own_map && !own_configure) {
    return GDK_FILTER_CONTINUE;
  }
  GdkWindow* window = gdk_x11_window_lookup_for_display(gdk_display_get_default(), x->xany.window);
  // A plug of another program is a toplevel to GDK, the only kind whose drawing it holds.
  if (window != nullptr && !gdk_window_is_destroyed(window) &&
      gdk_window_get_window_type(window) == GDK_WINDOW_TOPLEVEL && is_plug(window)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_freeze_toplevel_updates_libgtk_only(window);
    G_GNUC_END_IGNORE_DEPRECATIONS
    set_pending_holds(window, pending_holds(window) + 1);
  }
  return GDK_FILTER_CONTINUE;
}

// Once GTK has handled the event, the extra hold is let go again, unless a release found no hold
// of GTK's to let go of and took the extra one instead: then the count is where GTK meant it to
// be, never below nothing held. Holds of an event GDK dropped are settled at the window's next
// one.
void after_gtk_handles(GdkEvent* event, gpointer /*data*/) {
  GdkWindow* window = event->any.window;
  const bool counted = (event->type == GDK_MAP || event->type == GDK_CONFIGURE) &&
                       window != nullptr && pending_holds(window) > 0;
  if (!counted) {
    gtk_main_do_event(event);
    return;
  }
  g_object_ref(window);
  gtk_main_do_event(event);
  for (unsigned holds = pending_holds(window); holds > 0 && !gdk_window_is_destroyed(window);
       --holds) {
    if (drawing_held(window)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gdk_window_thaw_toplevel_updates_libgtk_only(window);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
  }
  set_pending_holds(window, 0);
  g_object_unref(window);
}

}  // namespace

void balance_embedded_plug_updates() {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    gdk_window_add_filter(nullptr, &before_gdk_sees, nullptr);
    gdk_event_handler_set(&after_gtk_handles, nullptr, nullptr);
  }
}

}  // namespace quillet
