#include "platform/gtk/appindicator_tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/gtk/gtk_pixbuf.hpp"

namespace quillet {
namespace {

constexpr const char* kIconName = "quillet-tray";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// A registration the watcher has answered shows within well under a second, also on a loaded
// machine; a pause that grows keeps a watcher that is only slow from being interrupted forever.
constexpr guint kFirstRetryMs = 5000;
constexpr guint kLongestRetryMs = 60000;

struct ItemClick {
  std::string id;
  std::shared_ptr<std::function<void(std::string_view)>> handler;
};

void on_item_activate(GtkMenuItem* /*item*/, gpointer data) {
  const auto* click = static_cast<const ItemClick*>(data);
  if (*click->handler) {
    (*click->handler)(click->id);
  }
}

// The indicator and what keeps it registered with the desktop's status-notifier watcher. The
// library registers once, and again when a new watcher takes the name; when that one call fails
// (an error, or no answer within D-Bus's timeout) it only logs a warning, still calls itself
// connected and never tries again, and the program, which starts hidden, cannot be reached from
// the tray. So while a watcher is there and the indicator has not reported itself connected,
// the indicator is built anew after a growing pause. Main thread only.
class RegisteredIndicator {
 public:
  RegisteredIndicator(std::string id, std::filesystem::path image_folder, GtkWidget* menu,
                      std::string title)
      : id_(std::move(id)),
        image_folder_(std::move(image_folder)),
        menu_(menu),
        title_(std::move(title)) {}
  ~RegisteredIndicator() {
    if (watch_ != 0) {
      g_bus_unwatch_name(watch_);
    }
    stop_retry();
    drop_indicator();
    g_object_unref(menu_);
  }
  RegisteredIndicator(const RegisteredIndicator&) = delete;
  RegisteredIndicator& operator=(const RegisteredIndicator&) = delete;

  bool start() {
    if (!build_indicator()) {
      return false;
    }
    watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                              &RegisteredIndicator::on_watcher_appeared,
                              &RegisteredIndicator::on_watcher_vanished, this, nullptr);
    return true;
  }

  void set_title(std::string text) {
    title_ = std::move(text);
    if (indicator_ != nullptr) {
      app_indicator_set_title(indicator_, title_.c_str());
    }
  }

 private:
  bool build_indicator() {
    indicator_ = app_indicator_new_with_path(
        id_.c_str(), kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, image_folder_.c_str());
    if (indicator_ == nullptr) {
      return false;
    }
    g_signal_connect(indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                     G_CALLBACK(&RegisteredIndicator::on_connection_changed), this);
    app_indicator_set_title(indicator_, title_.c_str());
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return true;
  }

  void drop_indicator() {
    if (indicator_ == nullptr) {
      return;
    }
    // Its farewell "not connected" is no news about the next one.
    g_signal_handlers_disconnect_by_data(indicator_, this);
    g_object_unref(indicator_);
    indicator_ = nullptr;
    connected_ = false;
  }

  void expect_registration() {
    if (!watcher_present_ || connected_ || retry_ != 0) {
      return;
    }
    retry_ = g_timeout_add(retry_ms_, &RegisteredIndicator::on_retry_due, this);
  }

  void stop_retry() {
    if (retry_ != 0) {
      g_source_remove(retry_);
      retry_ = 0;
    }
  }

  static void on_connection_changed(AppIndicator* /*indicator*/, gboolean connected,
                                    gpointer data) {
    auto* self = static_cast<RegisteredIndicator*>(data);
    self->connected_ = connected != FALSE;
    if (self->connected_) {
      self->stop_retry();
      self->retry_ms_ = kFirstRetryMs;
    } else {
      self->expect_registration();
    }
  }

  static void on_watcher_appeared(GDBusConnection* /*bus*/, const gchar* /*name*/,
                                  const gchar* /*owner*/, gpointer data) {
    auto* self = static_cast<RegisteredIndicator*>(data);
    self->watcher_present_ = true;
    self->expect_registration();
  }

  static void on_watcher_vanished(GDBusConnection* /*bus*/, const gchar* /*name*/, gpointer data) {
    auto* self = static_cast<RegisteredIndicator*>(data);
    // The registration belonged to the watcher that left; the library registers with the next
    // one by itself, and that registration is awaited afresh.
    self->watcher_present_ = false;
    self->connected_ = false;
    self->stop_retry();
    self->retry_ms_ = kFirstRetryMs;
  }

  static gboolean on_retry_due(gpointer data) {
    auto* self = static_cast<RegisteredIndicator*>(data);
    self->retry_ = 0;
    if (self->watcher_present_ && !self->connected_) {
      self->drop_indicator();
      if (self->build_indicator()) {
        self->retry_ms_ = std::min(self->retry_ms_ * 2, kLongestRetryMs);
        self->expect_registration();
      }
    }
    return G_SOURCE_REMOVE;
  }

  std::string id_;
  std::filesystem::path image_folder_;
  GtkWidget* menu_;
  std::string title_;
  AppIndicator* indicator_ = nullptr;
  guint watch_ = 0;
  guint retry_ = 0;
  guint retry_ms_ = kFirstRetryMs;
  bool watcher_present_ = false;
  bool connected_ = false;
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
          pending->indicator->set_title(std::move(pending->text));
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

  // The indicator owns the menu from here on, also when it cannot be made.
  auto indicator = std::make_shared<RegisteredIndicator>(indicator_id_, image_folder_, menu,
                                                         std::move(spec.tooltip));
  if (!indicator->start()) {
    return failure("cannot create the tray icon");
  }
  return std::shared_ptr<TrayIcon>(std::make_shared<AppIndicatorIcon>(std::move(indicator)));
}

}  // namespace quillet
