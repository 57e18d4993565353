#include "lib/desktop_services.hpp"

#include <memory>

#include "platform/x11/x11_clipboard.hpp"
#include "platform/x11/x11_input_hook.hpp"
#include "platform/x11/x11_key_sender.hpp"

namespace quillet {

Status add_desktop_services(App& app) {
  app.input_hook = std::make_shared<X11InputHook>();
  app.key_sender = std::make_shared<X11KeySender>();
  app.clipboard = std::make_shared<X11Clipboard>();
  return {};
}

}  // namespace quillet
