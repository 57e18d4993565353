/*
 * Tells the callback given to watch whether any desktop tray is there, from two sources: a
 * status-notifier watcher on the session bus with a host registered, and the X11 owner of the
 * screen's XEmbed tray selection. Bus name events, the watcher's signals and an X event filter
 * each update host_registered_ or xembed_owner_, then call settle. settle reports a tray that
 * appears at once, but a tray that goes only after a pause with none back. reported_available_
 * starts true, so a tray found at start is not reported, and a missing one is reported as false
 * after the first pause.
 */
#include "backends/gtk/desktop_tray_host.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <string>
#include <utility>

// Xlib last: its macros (Status among them) clash with the program's names.
#include <gdk/gdkx.h>
#undef Status

namespace quillet {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// A panel that starts with the session, or restarts, takes a moment to put up its tray.
constexpr guint kNoTrayPauseMs = 4000;

}  // namespace

class DesktopTrayHost::Watch {
 public:
  explicit Watch(std::function<void(bool)> changed) : changed_(std::move(changed)) {
    bus_watch_ =
        g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                         &Watch::on_watcher_appeared, &Watch::on_watcher_vanished, this, nullptr);
    watch_xembed_tray();
    // With nothing found yet (the bus answer comes later), this starts the pause, so a tray still
    // missing after it is reported false; an XEmbed owner already found reports nothing, since the
    // answer starts true.
    settle();
  }
  ~Watch() {
    g_bus_unwatch_name(bus_watch_);
    // Cancels a pending Get, whose callback then returns before it touches this object, and drops
    // the signal subscription.
    forget_watcher();
    if (display_ != nullptr) {
      // The filter was added only where display_ was set, on an X11 display.
      gdk_window_remove_filter(nullptr, &Watch::on_x_event, this);
    }
    if (pause_ != 0) {
      g_source_remove(pause_);
    }
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  bool tray_there() const { return host_registered_ || xembed_owner_ != 0; }

  // Called after every change of what is there; tells a change of the settled answer only.
  void settle() {
    if (tray_there()) {
      if (pause_ != 0) {
        g_source_remove(pause_);
        pause_ = 0;
      }
      if (!reported_available_) {
        reported_available_ = true;
        changed_(true);
      }
    } else if (reported_available_ && pause_ == 0) {
      // A pause already running is left to end at its first time, not restarted. Once false has
      // been reported, no further pause starts until a tray has been reported again.
      pause_ = g_timeout_add(kNoTrayPauseMs, &Watch::on_pause_over, this);
    }
  }

  static gboolean on_pause_over(gpointer data) {
    auto* self = static_cast<Watch*>(data);
    self->pause_ = 0;
    // Checked again when the pause ends: a tray back in the meantime leaves the answer true.
    if (!self->tray_there() && self->reported_available_) {
      self->reported_available_ = false;
      self->changed_(false);
    }
    return G_SOURCE_REMOVE;
  }

  // -- the status-notifier watcher and its host ----------------------------------------------

  static void on_watcher_appeared(GDBusConnection* bus, const gchar* /*name*/, const gchar* owner,
                                  gpointer data) {
    auto* self = static_cast<Watch*>(data);
    // A new owner replaces what was kept of the old one, its subscription and any pending question
    // included.
    self->forget_watcher();
    self->bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    // Takes every signal of that owner at the watcher's path on the watcher's interface;
    // on_watcher_signal picks the two host signals by name.
    self->host_signal_ = g_dbus_connection_signal_subscribe(
        bus, owner, kWatcherName, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &Watch::on_watcher_signal, self, nullptr);
    // A host registered before the subscription sent no signal this sees, so the property is read
    // once.
    self->ask_for_host();
  }

  static void on_watcher_vanished(GDBusConnection* /*bus*/, const gchar* /*name*/, gpointer data) {
    auto* self = static_cast<Watch*>(data);
    self->forget_watcher();
    self->settle();
  }

  void forget_watcher() {
    if (asking_ != nullptr) {
      g_cancellable_cancel(asking_);
      g_clear_object(&asking_);
    }
    if (host_signal_ != 0) {
      g_dbus_connection_signal_unsubscribe(bus_, host_signal_);
      host_signal_ = 0;
    }
    g_clear_object(&bus_);
    // With no watcher, no host counts.
    host_registered_ = false;
  }

  void ask_for_host() {
    // Only the newest question may set host_registered_; an older one is cancelled and its answer
    // ignored.
    if (asking_ != nullptr) {
      g_cancellable_cancel(asking_);
      g_object_unref(asking_);
    }
    asking_ = g_cancellable_new();
    // NO_AUTO_START keeps the bus from starting a watcher just to answer this.
    g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties",
                           "Get",
                           g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, asking_,
                           &Watch::on_host_answer, this);
  }

  static void on_host_answer(GObject* bus, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    // Checked before `data` is used, since a cancelled call may outlive the Watch.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;  // the watcher went, or this watch did: `data` may be gone
    }
    auto* self = static_cast<Watch*>(data);
    g_clear_object(&self->asking_);
    bool registered = false;
    // A failed call, or a value that is not a boolean, counts as no host.
    if (reply != nullptr) {
      GVariant* value = nullptr;
      g_variant_get(reply, "(v)", &value);
      registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                   g_variant_get_boolean(value) != FALSE;
      g_variant_unref(value);
      g_variant_unref(reply);
    }
    g_clear_error(&error);
    self->host_registered_ = registered;
    self->settle();
  }

  static void on_watcher_signal(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                const gchar* /*path*/, const gchar* /*interface*/,
                                const gchar* signal, GVariant* /*parameters*/, gpointer data) {
    auto* self = static_cast<Watch*>(data);
    const std::string name = signal;
    if (name == "StatusNotifierHostRegistered") {
      self->host_registered_ = true;
      self->settle();
    } else if (name == "StatusNotifierHostUnregistered") {
      // Host unregistered does not mean none is left, so the property is read again instead of set
      // false.
      self->ask_for_host();  // another host may still be there
    }
  }

  // -- the XEmbed tray ----------------------------------------------------------------------

  void watch_xembed_tray() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
      return;
    }
    display_ = display;
    GdkScreen* screen = gdk_display_get_default_screen(display);
    // One selection per screen: screen 0 gives "_NET_SYSTEM_TRAY_S0".
    const std::string selection =
        "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    selection_ = gdk_x11_get_xatom_by_name_for_display(display, selection.c_str());
    manager_ = gdk_x11_get_xatom_by_name_for_display(display, "MANAGER");
    root_ = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));
    // A tray that starts announces itself on the root window with a MANAGER message.
    GdkWindow* root = gdk_screen_get_root_window(screen);
    // The MANAGER message goes to root-window structure-notify listeners, so that bit is added to
    // what GDK already selects.
    gdk_window_set_events(
        root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_STRUCTURE_MASK));
    // A filter on all windows sees both the root's messages and the owner's DestroyNotify.
    gdk_window_add_filter(nullptr, &Watch::on_x_event, this);
    // A tray already running announced itself before this, so its owner is read now.
    find_xembed_owner();
  }

  void find_xembed_owner() {
    Display* x = GDK_DISPLAY_XDISPLAY(display_);
    // The owner can vanish before XSelectInput; XSync makes any resulting X error arrive before
    // the trap is popped.
    gdk_x11_display_error_trap_push(display_);
    xembed_owner_ = XGetSelectionOwner(x, selection_);
    // Its end is seen as the DestroyNotify of its window.
    if (xembed_owner_ != 0) {
      XSelectInput(x, xembed_owner_, StructureNotifyMask);
    }
    XSync(x, False);
    if (gdk_x11_display_error_trap_pop(display_) != 0) {
      xembed_owner_ = 0;  // gone between the two calls
    }
  }

  static GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent* /*event*/, gpointer data) {
    auto* self = static_cast<Watch*>(data);
    const auto* x = static_cast<const XEvent*>(native);
    if (x->type == ClientMessage && x->xclient.window == self->root_ &&
        x->xclient.message_type == self->manager_ &&
        static_cast<Atom>(x->xclient.data.l[1]) == self->selection_) {
      self->find_xembed_owner();
      self->settle();
    } else if (x->type == DestroyNotify && self->xembed_owner_ != 0 &&
               x->xdestroywindow.window == self->xembed_owner_) {
      self->find_xembed_owner();
      self->settle();
    }
    // The events always go on to GDK as well.
    return GDK_FILTER_CONTINUE;
  }

  std::function<void(bool)> changed_;
  bool reported_available_ = true;
  guint pause_ = 0;

  guint bus_watch_ = 0;
  GDBusConnection* bus_ = nullptr;  // while a watcher owns its name
  guint host_signal_ = 0;
  GCancellable* asking_ = nullptr;
  bool host_registered_ = false;

  GdkDisplay* display_ = nullptr;
  Atom selection_ = 0;
  Atom manager_ = 0;
  ::Window root_ = 0;
  ::Window xembed_owner_ = 0;
};

// Defaulted here, where Watch is complete, so unique_ptr can destroy it.
DesktopTrayHost::DesktopTrayHost() = default;
DesktopTrayHost::~DesktopTrayHost() = default;

void DesktopTrayHost::watch(std::function<void(bool available)> changed) {
  // A second call replaces the old Watch, whose destructor drops its bus watch, filter and timer.
  watch_ = std::make_unique<Watch>(std::move(changed));
}

}  // namespace quillet
