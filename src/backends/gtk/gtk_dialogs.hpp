// The native pickers as GTK file choosers, modal over the window when it is shown. They run a
// nested main loop, so the page's other requests are served while one is open.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/dialogs.hpp"

namespace quillet {

class GtkDialogs final : public Dialogs {
 public:
  // parent: the window to stay above, or none.
  explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  std::optional<std::filesystem::path> pick_file(
      std::string_view filter_name, const std::vector<std::string>& extensions) override;
  std::optional<std::filesystem::path> pick_folder(std::string_view title) override;

 private:
  std::function<GtkWindow*()> parent_;
};

// "*.[cC][sS][vV]" for "csv": GTK 3 matches patterns by case.
std::string caseless_glob(std::string_view extension);

}  // namespace quillet
