// The end-to-end tests' target application: a window "Quillet test target" with one multi-line
// plain-text field. Every change of the field's content is written to the file named on the
// command line (replaced as a whole, so a reader never sees half a write).
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

struct Target {
  std::string path;
};

void write_content(GtkTextBuffer* buffer, const Target& target) {
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  const std::string partial = target.path + ".partial";
  GError* error = nullptr;
  if (!g_file_set_contents(partial.c_str(), text, -1, &error) ||
      std::rename(partial.c_str(), target.path.c_str()) != 0) {
    std::fprintf(stderr, "target: cannot write %s: %s\n", target.path.c_str(),
                 error != nullptr ? error->message : "rename failed");
    g_clear_error(&error);
  }
  g_free(text);
}

void on_changed(GtkTextBuffer* buffer, gpointer data) {
  write_content(buffer, *static_cast<Target*>(data));
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FILE\n", argv[0]);
    return 2;
  }
  Target target{argv[1]};
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quillet test target");
  gtk_window_set_default_size(GTK_WINDOW(window), 600, 300);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* field = gtk_text_view_new();
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(field));
  g_signal_connect(buffer, "changed", G_CALLBACK(on_changed), &target);
  gtk_container_add(GTK_CONTAINER(window), field);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(field);
  // The empty file tells the test that the window is up.
  write_content(buffer, target);
  gtk_main();
  return 0;
}
