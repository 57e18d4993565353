#include "backends/gtk/appindicator_tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "backends/gtk/gtk_pixbuf.hpp"

namespace quillet {
namespace {

constexpr const char* kIconName = "quillet-tray";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr std::string_view kItemPathPrefix = "/org/ayatana/NotificationItem/";
// A registration the watcher has answered shows within well under a second, also on a loaded
// machine; a pause that grows keeps a watcher that keeps refusing from being asked all the time.
constexpr guint kFirstRetryMs = 5000;
constexpr guint kLongestRetryMs = 60000;

struct ItemClick {
  std::string id;
  std::shared_ptr<std::function<void(std::string_view)>> handler;
};

// Where the library exports the item: a fixed prefix and the id with every character but an ASCII
// letter or digit made "_".
std::string item_path(std::string_view indicator_id) {
  std::string path(kItemPathPrefix);
  for (const char c : indicator_id) {
    path += g_ascii_isalnum(c) ? c : '_';
  }
  return path;
}

// The indicator, with the tooltip that the library's own XEmbed fallback lacks: a tray that
// embeds the icon (tint2, lxpanel) showed no hover text, while status-notifier hosts show the
// title. The fallback icon is the library's; this only gives it the tooltip, whenever the library
// makes one, and keeps it up to date.
struct TooltipIndicator {
  AppIndicator parent;
  gchar* tooltip;
  GtkStatusIcon* fallback_icon;  // while the library shows the fallback, which it owns
};

struct TooltipIndicatorClass {
  AppIndicatorClass parent_class;
};

G_DEFINE_TYPE(TooltipIndicator, tooltip_indicator, APP_INDICATOR_TYPE)

TooltipIndicator* as_tooltip_indicator(AppIndicator* indicator) {
  return G_TYPE_CHECK_INSTANCE_CAST(indicator, tooltip_indicator_get_type(), TooltipIndicator);
}

void show_tooltip(TooltipIndicator* self) {
  if (self->fallback_icon != nullptr) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_tooltip_text(self->fallback_icon, self->tooltip);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
}

GtkStatusIcon* tooltip_indicator_fallback(AppIndicator* indicator) {
  GtkStatusIcon* icon = APP_INDICATOR_CLASS(tooltip_indicator_parent_class)->fallback(indicator);
  TooltipIndicator* self = as_tooltip_indicator(indicator);
  self->fallback_icon = icon;
  show_tooltip(self);
  return icon;
}

void tooltip_indicator_unfallback(AppIndicator* indicator, GtkStatusIcon* icon) {
  as_tooltip_indicator(indicator)->fallback_icon = nullptr;
  APP_INDICATOR_CLASS(tooltip_indicator_parent_class)->unfallback(indicator, icon);
}

void tooltip_indicator_finalize(GObject* object) {
  g_free(as_tooltip_indicator(APP_INDICATOR(object))->tooltip);
  G_OBJECT_CLASS(tooltip_indicator_parent_class)->finalize(object);
}

void tooltip_indicator_class_init(TooltipIndicatorClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = &tooltip_indicator_finalize;
  APP_INDICATOR_CLASS(klass)->fallback = &tooltip_indicator_fallback;
  APP_INDICATOR_CLASS(klass)->unfallback = &tooltip_indicator_unfallback;
}

void tooltip_indicator_init(TooltipIndicator* self) {
  self->tooltip = nullptr;
  self->fallback_icon = nullptr;
}

// The hover text: the indicator's title, which status-notifier hosts show, and the fallback
// icon's tooltip.
void show_hover_text(AppIndicator* indicator, const std::string& text) {
  app_indicator_set_title(indicator, text.c_str());
  TooltipIndicator* self = as_tooltip_indicator(indicator);
  g_free(self->tooltip);
  self->tooltip = g_strdup(text.c_str());
  show_tooltip(self);
}

void on_item_activate(GtkMenuItem* /*item*/, gpointer data) {
  const auto* click = static_cast<const ItemClick*>(data);
  if (*click->handler) {
    (*click->handler)(click->id);
  }
}

// The indicator and what makes sure the desktop's status-notifier watcher knows it. The library
// registers the item once, and again when a new watcher takes the name, but two things leave it
// unregistered for good: a registration the watcher answers with an error (or not in time) is
// only logged, and under load its own start can race, when the watcher's name shows up before
// its bus connection is ready it never asks at all. Either way the program, which starts
// hidden, cannot be reached from the tray. So while a watcher is there and the indicator has
// not reported itself registered, the item, which the library has exported, is registered with
// the watcher from here, again after a growing pause until the watcher accepts it. Main thread
// only.
class RegisteredIndicator {
 public:
  RegisteredIndicator(AppIndicator* indicator, GtkWidget* menu, std::string item_path)
      : indicator_(indicator), menu_(menu), item_path_(std::move(item_path)) {
    g_signal_connect(indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                     G_CALLBACK(&RegisteredIndicator::on_connection_changed), this);
    watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                              &RegisteredIndicator::on_watcher_appeared,
                              &RegisteredIndicator::on_watcher_vanished, this, nullptr);
  }
  ~RegisteredIndicator() {
    g_bus_unwatch_name(watch_);
    forget_watcher();
    g_signal_handlers_disconnect_by_data(indicator_, this);
    g_object_unref(indicator_);
    g_object_unref(menu_);
  }
  RegisteredIndicator(const RegisteredIndicator&) = delete;
  RegisteredIndicator& operator=(const RegisteredIndicator&) = delete;

  void set_hover_text(const std::string& text) { show_hover_text(indicator_, text); }

 private:
  void expect_registration() {
    if (bus_ == nullptr || registered_ || retry_ != 0 || asking_ != nullptr) {
      return;
    }
    retry_ = g_timeout_add(retry_ms_, &RegisteredIndicator::on_retry_due, this);
  }

  // No registration from here is due; the next one waits the first pause again.
  void stop_retrying() {
    retry_ms_ = kFirstRetryMs;
    if (retry_ != 0) {
      g_source_remove(retry_);
      retry_ = 0;
    }
  }

  void registered() {
    registered_ = true;
    stop_retrying();
  }

  void forget_watcher() {
    registered_ = false;
    stop_retrying();
    if (asking_ != nullptr) {
      // The answer then arrives cancelled and finds nothing to do.
      g_cancellable_cancel(asking_);
      g_object_unref(asking_);
      asking_ = nullptr;
    }
    g_clear_object(&bus_);
  }

  static void on_connection_changed(AppIndicator* /*indicator*/, gboolean connected,
                                    gpointer data) {
    auto* self = static_cast<RegisteredIndicator*>(data);
    if (connected != FALSE) {
      self->registered();
    } else {
      self->registered_ = false;
      self->expect_registration();
    }
  }

  static void on_watcher_appeared(GDBusConnection* bus, const gchar* /*name*/,
                                  const gchar* /*owner*/, gpointer data) {
    auto* self = static_cast<RegisteredIndicator*>(data);
    if (self->bus_ != nullptr) {
      return;
    }
    // The library may have reported its registration with this watcher already.
    self->bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    self->expect_registration();
  }

  static void on_watcher_vanished(GDBusConnection* /*bus*/, const gchar* /*name*/, gpointer data) {
    // The next watcher knows nothing of the item until the library, or this, registers it.
    static_cast<RegisteredIndicator*>(data)->forget_watcher();
  }

  static gboolean on_retry_due(gpointer data) {
    auto* self = static_cast<RegisteredIndicator*>(data);
    self->retry_ = 0;
    if (self->bus_ == nullptr || self->registered_) {
      return G_SOURCE_REMOVE;
    }
    // The watcher names the item after the sender: this is the connection the item is on.
    self->asking_ = g_cancellable_new();
    g_dbus_connection_call(
        self->bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", self->item_path_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        -1, self->asking_, &RegisteredIndicator::on_registration_answered, self);
    return G_SOURCE_REMOVE;
  }

  static void on_registration_answered(GObject* bus, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply != nullptr) {
      g_variant_unref(reply);
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;  // the watcher left, or the indicator is gone: `data` may be too
    }
    auto* self = static_cast<RegisteredIndicator*>(data);
    g_clear_object(&self->asking_);
    if (error == nullptr) {
      self->registered();
      return;
    }
    g_error_free(error);
    self->retry_ms_ = std::min(self->retry_ms_ * 2, kLongestRetryMs);
    self->expect_registration();
  }

  AppIndicator* indicator_;
  GtkWidget* menu_;
  std::string item_path_;
  guint watch_ = 0;
  GDBusConnection* bus_ = nullptr;  // while a watcher owns its name
  GCancellable* asking_ = nullptr;  // while a registration from here awaits its answer
  guint retry_ = 0;
  guint retry_ms_ = kFirstRetryMs;
  bool registered_ = false;
};

class AppIndicatorIcon final : public TrayIcon {
 public:
  explicit AppIndicatorIcon(std::shared_ptr<RegisteredIndicator> indicator)
      : indicator_(std::move(indicator)) {}

  void set_tooltip(std::string_view text) override {
    // GTK belongs to the main thread; from any other thread the change is sent there.
    struct Change {
      std::shared_ptr<RegisteredIndicator> indicator;
      std::string text;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* pending = static_cast<Change*>(data);
          pending->indicator->set_hover_text(pending->text);
          return G_SOURCE_REMOVE;
        },
        new Change{indicator_, std::string(text)},
        [](gpointer data) { delete static_cast<Change*>(data); });
  }

 private:
  std::shared_ptr<RegisteredIndicator> indicator_;
};

}  // namespace

AppIndicatorTrayFactory::AppIndicatorTrayFactory(std::string indicator_id,
                                                 std::filesystem::path image_folder)
    : indicator_id_(std::move(indicator_id)), image_folder_(std::move(image_folder)) {}

Result<std::shared_ptr<TrayIcon>> AppIndicatorTrayFactory::create(TrayIconSpec spec) {
  GdkPixbuf* image = pixbuf_from_rgba(spec.rgba, spec.size);
  if (image == nullptr) {
    return failure("the tray icon image is not a square RGBA image");
  }
  const std::filesystem::path file = image_folder_ / (std::string(kIconName) + ".png");
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save(image, file.c_str(), "png", &error, nullptr);
  g_object_unref(image);
  if (!saved) {
    std::string text = error != nullptr ? error->message : "cannot write the tray icon";
    g_clear_error(&error);
    return failure(text);
  }

  auto handler =
      std::make_shared<std::function<void(std::string_view)>>(std::move(spec.on_menu_event));
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (const TrayMenuItem& item : spec.menu) {
    GtkWidget* widget = item.kind == TrayMenuItemKind::Check
                            ? gtk_check_menu_item_new_with_label(item.label.c_str())
                            : gtk_menu_item_new_with_label(item.label.c_str());
    if (item.kind == TrayMenuItemKind::Check) {
      // Set before the handler is connected, so the start state is no click.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked ? TRUE : FALSE);
    }
    gtk_widget_set_sensitive(widget, item.enabled ? TRUE : FALSE);
    // The check item's own handler flips its mark first; this one runs after it.
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(&on_item_activate), new ItemClick{item.id, handler},
        [](gpointer data, GClosure*) { delete static_cast<ItemClick*>(data); },
        static_cast<GConnectFlags>(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  gtk_widget_show_all(menu);

  // "ApplicationStatus": the status-notifier category of APP_INDICATOR_CATEGORY_APPLICATION_STATUS.
  auto* indicator = static_cast<AppIndicator*>(g_object_new(
      tooltip_indicator_get_type(), "id", indicator_id_.c_str(), "category", "ApplicationStatus",
      "icon-name", kIconName, "icon-theme-path", image_folder_.c_str(), nullptr));
  if (indicator == nullptr) {
    g_object_unref(menu);
    return failure("cannot create the tray icon");
  }
  show_hover_text(indicator, spec.tooltip);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  auto registered =
      std::make_shared<RegisteredIndicator>(indicator, menu, item_path(indicator_id_));
  return std::shared_ptr<TrayIcon>(std::make_shared<AppIndicatorIcon>(std::move(registered)));
}

}  // namespace quillet
