// The native choosers as the import and export open them: their titles and the folder they
// start in. Runs on the private X server and bus of with_xvfb.py; each chooser is answered with
// Cancel once it shows.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "backends/gtk/gtk_dialogs.hpp"
#include "temp_dir.hpp"

namespace quillet {
namespace {

struct Seen {
  bool shown = false;
  int waited = 0;
  std::string title;
  std::string folder;
  std::string filter;
};

// Looks for the chooser among the windows, notes what it shows and cancels it.
gboolean answer_chooser(gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (!GTK_IS_FILE_CHOOSER_DIALOG(window) || !gtk_widget_get_mapped(GTK_WIDGET(window))) {
      continue;
    }
    // The chooser fills in its folder once it shows.
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(window));
    if (folder == nullptr && ++seen->waited < 100) {
      continue;
    }
    seen->folder = folder != nullptr ? folder : "";
    g_free(folder);
    seen->shown = true;
    const char* title = gtk_window_get_title(window);
    seen->title = title != nullptr ? title : "";
    if (GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(window))) {
      seen->filter = gtk_file_filter_get_name(filter);
    }
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
  }
  g_list_free(windows);
  return seen->shown ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

class Choosers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A home of its own and a working folder elsewhere; the desktop's setting opens choosers
    // on the working folder, where the toolkit is left to decide.
    home_ = new testing::TempDir;
    work_ = new testing::TempDir;
    setenv("HOME", home_->path().c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    unsetenv("GTK_USE_PORTAL");
    ASSERT_EQ(chdir(work_->path().c_str()), 0);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GSettings* settings = g_settings_new("org.gtk.Settings.FileChooser");
    g_settings_set_string(settings, "startup-mode", "cwd");
    g_object_unref(settings);
  }

  Seen open(const std::function<std::optional<std::filesystem::path>(GtkDialogs&)>& pick) {
    GtkDialogs dialogs([] { return static_cast<GtkWindow*>(nullptr); });
    Seen seen;
    const guint poll = g_timeout_add(50, &answer_chooser, &seen);
    EXPECT_EQ(pick(dialogs), std::nullopt) << "a cancelled chooser picks nothing";
    if (!seen.shown) {
      g_source_remove(poll);
    }
    return seen;
  }

  static testing::TempDir* home_;
  static testing::TempDir* work_;
};

testing::TempDir* Choosers::home_ = nullptr;
testing::TempDir* Choosers::work_ = nullptr;

TEST_F(Choosers, TheFileChooserHasNoTitleOfItsOwnAndTheCsvFilter) {
  const Seen seen = open([](GtkDialogs& d) { return d.pick_file("CSV 文件", {"csv"}); });
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, "");
  EXPECT_EQ(seen.filter, "CSV 文件");
  EXPECT_EQ(std::filesystem::path(seen.folder), work_->path());
}

TEST_F(Choosers, TheFolderChooserHasItsTitleAndStartsWhereTheToolkitStarts) {
  const Seen seen = open([](GtkDialogs& d) { return d.pick_folder("选择导出文件夹"); });
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, "选择导出文件夹");
  EXPECT_EQ(std::filesystem::path(seen.folder), work_->path()) << "not the home folder";
}

}  // namespace
}  // namespace quillet
