/*
 * Forwards each call to the app's clipboard; only set_clipboard_html looks at an outcome, logging
 * one error line when set_html returns false.
 */
#include "keyboard/clipboard_access.hpp"

#include "log/logging.hpp"
#include "platform/clipboard.hpp"

namespace quillet {

void set_clipboard_text(const App& app, std::string_view text) {
  app.clipboard->set_text(text);
}

std::optional<std::string> read_clipboard_text(const App& app) {
  return app.clipboard->read_text();
}

void set_clipboard_html(const App& app, std::string_view document, std::string_view plain) {
  if (!app.clipboard->set_html(document, plain)) {
    log::error(log::kTargetKeyboard, "[CLIPBOARD] OpenClipboard 失败");
  }
}

}  // namespace quillet
