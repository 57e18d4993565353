// The page's alert on a real window and view: a native message dialog that blocks the page's
// script until OK is pressed. Runs on the private X server and bus of with_xvfb.py.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backends/gtk/gtk_main_window.hpp"
#include "backends/gtk/software_drawing.hpp"
#include "main_loop_wait.hpp"
#include "temp_dir.hpp"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using testing::run_until;

constexpr const char* kAlertText = "请先选中要添加链接的文字";
constexpr const char* kWindowTitle = "Quillet 测试窗口";
// Generous: a loaded machine takes seconds to start WebKit's processes.
constexpr auto kDeadline = 60s;

// The page's own link tool: it alerts, then goes on and reports that it did.
constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>链接</title></head>
<body><script>
  window.insertLink = () => {
    alert("请先选中要添加链接的文字");
    window.afterAlert = "继续执行";
    return window.afterAlert + ":" + document.title;
  };
</script></body></html>)";

PageResponse serve_page(const PageRequest& request) {
  if (request.method == "GET" && request.path == "/index.html") {
    return {200, "text/html; charset=utf-8", kPage, {}};
  }
  return {404, "text/plain; charset=utf-8", "Not found", {}};
}

GtkMessageDialog* find_message_dialog() {
  GtkMessageDialog* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_MESSAGE_DIALOG(item->data);
    }
  }
  g_list_free(toplevels);
  return found;
}

// Closes every dialog left open, so that a fault fails the test instead of blocking it.
void answer_every_dialog() {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (GTK_IS_DIALOG(item->data)) {
      gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free(toplevels);
}

int count_children(GtkWidget* container) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(container));
  const int count = static_cast<int>(g_list_length(children));
  g_list_free(children);
  return count;
}

// What the dialog showed when it was found.
struct SeenDialog {
  std::string text;
  std::string title;
  bool modal = false;
  bool mapped = false;
  GtkWindow* transient_for = nullptr;
  int buttons = 0;
};

// Watches the toplevels from a timeout (the alert runs its own nested loop), notes what the
// dialog shows and presses its OK button. It holds off pressing for a moment first, so that a
// script that ran on past its alert shows up as a result that came before OK.
struct DialogWatch {
  static constexpr auto kHoldOff = 250ms;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kDeadline;
  std::optional<std::chrono::steady_clock::time_point> found_at;
  std::optional<SeenDialog> seen;
  bool pressed = false;
  bool gave_up = false;
  bool active = true;

  static gboolean tick(gpointer data) {
    auto* watch = static_cast<DialogWatch*>(data);
    const gboolean again = watch->step();
    watch->active = again != FALSE;
    return again;
  }

  gboolean step() {
    const auto now = std::chrono::steady_clock::now();
    if (GtkMessageDialog* dialog = find_message_dialog()) {
      if (!seen) {
        seen = describe(dialog);
        found_at = now;
      }
      if (now - *found_at < kHoldOff) {
        return G_SOURCE_CONTINUE;
      }
      pressed = true;
      if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)) {
        gtk_button_clicked(GTK_BUTTON(ok));
      } else {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
      }
      return G_SOURCE_REMOVE;
    }
    if (seen || now >= deadline) {
      // Gone before OK, or never there.
      gave_up = !seen;
      answer_every_dialog();
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }

  static SeenDialog describe(GtkMessageDialog* dialog) {
    GtkWindow* window = GTK_WINDOW(dialog);
    SeenDialog shown;
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    shown.text = text != nullptr ? text : "";
    g_free(text);
    const char* title = gtk_window_get_title(window);
    shown.title = title != nullptr ? title : "";
    shown.modal = gtk_window_get_modal(window) != FALSE;
    shown.mapped = gtk_widget_get_mapped(GTK_WIDGET(window)) != FALSE;
    shown.transient_for = gtk_window_get_transient_for(window);
    if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)) {
      shown.buttons = count_children(gtk_widget_get_parent(ok));
    }
    return shown;
  }
};

// The script's answer, and whether OK had been pressed when it came.
struct ScriptRun {
  DialogWatch* watch = nullptr;
  std::optional<std::string> result;
  std::string error;
  bool finished = false;
  bool pressed_before_result = false;

  static void finish(GObject* view, GAsyncResult* outcome, gpointer data) {
    auto* run = static_cast<ScriptRun*>(data);
    run->pressed_before_result = run->watch->pressed;
    GError* failure = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), outcome, &failure);
    if (value != nullptr) {
      gchar* text = jsc_value_to_string(value);
      run->result = text;
      g_free(text);
      g_object_unref(value);
    } else {
      run->error = failure != nullptr ? failure->message : "no result";
      g_clear_error(&failure);
    }
    run->finished = true;
  }
};

class PageAlert : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // WebKit and GTK keep caches and settings under the user's folders: a fresh set per run.
    folders_ = new testing::TempDir;
    const std::filesystem::path home = folders_->path();
    const std::filesystem::path runtime = home / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    prefer_software_drawing();  // as the program draws
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run through with_xvfb.py";
  }

  static void TearDownTestSuite() {
    delete folders_;
    folders_ = nullptr;
  }

  void SetUp() override {
    MainWindowOptions options;
    options.title = kWindowTitle;
    options.width = 640;
    options.height = 480;
    options.min_width = 320;
    options.min_height = 240;
    options.page_path = "/index.html";
    options.data_folder = folders_->path() / "webview";
    options.cache_folder = folders_->path() / "webview-cache";
    window_ = std::make_unique<GtkMainWindow>(options, &serve_page);
    window_->on_page_loaded([this] { loaded_ = true; });
    ASSERT_TRUE(run_until([this] { return loaded_; }, kDeadline)) << "the page did not load";
  }

  void TearDown() override {
    answer_every_dialog();
    window_.reset();
  }

  // Runs the page's link tool while a watch answers its alert; fails instead of hanging.
  void run_link_tool(DialogWatch& watch, ScriptRun& run) {
    run.watch = &watch;
    const guint watcher = g_timeout_add(20, &DialogWatch::tick, &watch);
    webkit_web_view_evaluate_javascript(window_->web_view(), "insertLink()", -1, nullptr, nullptr,
                                        nullptr, &ScriptRun::finish, &run);
    const bool finished = run_until([&run] { return run.finished; }, kDeadline);
    if (watch.active) {
      g_source_remove(watcher);
    }
    ASSERT_TRUE(finished) << "the script did not finish";
    ASSERT_FALSE(watch.gave_up) << "no message dialog appeared";
    ASSERT_TRUE(watch.seen.has_value());
  }

  // The link tool's alert as the user meets it: the message over `parent` (none when null), one
  // OK button, the script held until OK and going on after it.
  void expect_alert_answered(GtkWindow* parent) {
    DialogWatch watch;
    ScriptRun run;
    ASSERT_NO_FATAL_FAILURE(run_link_tool(watch, run));
    const SeenDialog& seen = *watch.seen;
    EXPECT_EQ(seen.text, kAlertText);
    EXPECT_EQ(seen.title, kWindowTitle);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.mapped);
    EXPECT_EQ(seen.transient_for, parent);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(run.pressed_before_result) << "the script went on before OK";
    EXPECT_EQ(run.result, std::optional<std::string>("继续执行:链接")) << run.error;
    EXPECT_EQ(find_message_dialog(), nullptr) << "the dialog stayed after OK";
  }

  static testing::TempDir* folders_;
  std::unique_ptr<GtkMainWindow> window_;
  bool loaded_ = false;
};

testing::TempDir* PageAlert::folders_ = nullptr;

TEST_F(PageAlert, ShowsAModalMessageOverTheShownWindowAndTheScriptGoesOnAfterOk) {
  ASSERT_TRUE(window_->show());
  ASSERT_TRUE(run_until([this] { return gtk_widget_get_mapped(GTK_WIDGET(window_->gtk_window())); },
                        kDeadline));
  expect_alert_answered(window_->gtk_window());
  EXPECT_TRUE(window_->visible());
}

TEST_F(PageAlert, WithTheWindowHiddenTheMessageStandsAloneAndTheScriptGoesOn) {
  ASSERT_TRUE(window_->show());
  ASSERT_TRUE(window_->hide());
  expect_alert_answered(nullptr);
  EXPECT_FALSE(window_->visible());
}

}  // namespace
}  // namespace quillet
