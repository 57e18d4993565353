// The tray icon's hover text where a tray embeds the icon: without a status-notifier watcher on
// the bus the indicator falls back to the toolkit's own tray icon, which must carry the same
// tooltip and follow its changes. Runs on the private X server and bus of with_xvfb.py.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backends/gtk/appindicator_tray.hpp"
#include "main_loop_wait.hpp"
#include "temp_dir.hpp"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using testing::run_until;

constexpr std::string_view kStarted = "Quillet (已启动)";
constexpr std::string_view kPaused = "Quillet (已暂停)";
constexpr int kImageSize = 16;
constexpr auto kDeadline = 30s;

// The toolkit's tray icon, a window of its own; none before the indicator falls back to it.
GtkWidget* toolkit_tray_icon() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
    if (std::string(G_OBJECT_TYPE_NAME(item->data)) == "GtkTrayIcon") {
      found = GTK_WIDGET(item->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

std::optional<std::string> tooltip_of(GtkWidget* widget) {
  gchar* text = gtk_widget_get_tooltip_text(widget);
  if (text == nullptr) {
    return std::nullopt;
  }
  std::string copy = text;
  g_free(text);
  return copy;
}

TEST(TrayTooltip, TheEmbeddableIconShowsTheTooltipAndFollowsItsChanges) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  testing::TempDir folder;
  AppIndicatorTrayFactory factory("quillet-tooltip-test", folder.path());
  const std::array<unsigned char, kImageSize * kImageSize * 4> image{};
  TrayIconSpec spec;
  spec.rgba = image;
  spec.size = kImageSize;
  spec.menu = {TrayMenuItem{"quit", "退出"}};
  spec.tooltip = std::string(kStarted);
  Result<std::shared_ptr<TrayIcon>> icon = factory.create(std::move(spec));
  ASSERT_TRUE(icon) << icon.error();

  ASSERT_TRUE(run_until([] { return toolkit_tray_icon() != nullptr; }, kDeadline))
      << "the indicator made no icon of the toolkit's";
  GtkWidget* embeddable = toolkit_tray_icon();
  EXPECT_EQ(tooltip_of(embeddable), kStarted);

  (*icon)->set_tooltip(kPaused);
  EXPECT_TRUE(run_until([embeddable] { return tooltip_of(embeddable) == kPaused; }, kDeadline))
      << "it shows " << tooltip_of(embeddable).value_or("no tooltip");
  (*icon)->set_tooltip(kStarted);
  EXPECT_TRUE(run_until([embeddable] { return tooltip_of(embeddable) == kStarted; }, kDeadline))
      << "it shows " << tooltip_of(embeddable).value_or("no tooltip");
}

}  // namespace
}  // namespace quillet
