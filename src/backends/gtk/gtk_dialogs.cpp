/*
 * Builds GTK native file choosers for the Dialogs interface and runs each modally to one path or
 * none. pick_file adds a single named filter whose patterns come from caseless_glob, while
 * pick_folder sets only a title. Both hand the chooser to run_chooser, which releases it.
 */
#include "backends/gtk/gtk_dialogs.hpp"

#include <cctype>
#include <string>

namespace quillet {
namespace {

// Owns the chooser and unrefs it on every path; any response but accept, or an accepted chooser
// that yields no local filename, gives an empty result.
std::optional<std::filesystem::path> run_chooser(GtkFileChooserNative* chooser) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  std::optional<std::filesystem::path> picked;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      picked = std::filesystem::path(name);
      g_free(name);
    }
  }
  g_object_unref(chooser);
  return picked;
}

}  // namespace

std::string caseless_glob(std::string_view extension) {
  std::string glob = "*.";
  for (char c : extension) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte) != 0) {
      glob += '[';
      glob += static_cast<char>(std::tolower(byte));
      glob += static_cast<char>(std::toupper(byte));
      glob += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

std::optional<std::filesystem::path> GtkDialogs::pick_file(
    std::string_view filter_name, const std::vector<std::string>& extensions) {
  // No title and no start folder of its own: the toolkit's defaults.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, parent_ ? parent_() : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, std::string(filter_name).c_str());
  for (const std::string& extension : extensions) {
    gtk_file_filter_add_pattern(filter, caseless_glob(extension).c_str());
  }
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  return run_chooser(chooser);
}

std::optional<std::filesystem::path> GtkDialogs::pick_folder(std::string_view title) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(std::string(title).c_str(), parent_ ? parent_() : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  return run_chooser(chooser);
}

}  // namespace quillet
