#include "platform/gtk/appindicator_tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <functional>
#include <string_view>
#include <utility>

#include "platform/gtk/gtk_pixbuf.hpp"

namespace quillet {
namespace {

constexpr const char* kIconName = "quillet-tray";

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

class AppIndicatorIcon final : public TrayIcon {
 public:
  AppIndicatorIcon(AppIndicator* indicator, GtkWidget* menu) : indicator_(indicator), menu_(menu) {}
  ~AppIndicatorIcon() override {
    g_object_unref(indicator_);
    g_object_unref(menu_);
  }
  AppIndicatorIcon(const AppIndicatorIcon&) = delete;
  AppIndicatorIcon& operator=(const AppIndicatorIcon&) = delete;

  void set_tooltip(std::string_view text) override {
    // GTK belongs to the main thread; from any other thread the change is sent there.
    struct Change {
      AppIndicator* indicator;
      std::string text;
    };
    auto* change = new Change{APP_INDICATOR(g_object_ref(indicator_)), std::string(text)};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* pending = static_cast<Change*>(data);
          app_indicator_set_title(pending->indicator, pending->text.c_str());
          return G_SOURCE_REMOVE;
        },
        change,
        [](gpointer data) {
          auto* pending = static_cast<Change*>(data);
          g_object_unref(pending->indicator);
          delete pending;
        });
  }

 private:
  AppIndicator* indicator_;
  GtkWidget* menu_;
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

  AppIndicator* indicator =
      app_indicator_new_with_path(indicator_id_.c_str(), kIconName,
                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS, image_folder_.c_str());
  if (indicator == nullptr) {
    g_object_unref(menu);
    return failure("cannot create the tray icon");
  }
  app_indicator_set_title(indicator, spec.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return std::shared_ptr<TrayIcon>(std::make_shared<AppIndicatorIcon>(indicator, menu));
}

}  // namespace quillet
