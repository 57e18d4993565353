#include "lib/desktop_services.hpp"

#include <memory>
#include <string>

#include "platform/x11/input_fence.hpp"
#include "platform/x11/x11_clipboard.hpp"
#include "platform/x11/x11_input_hook.hpp"
#include "platform/x11/x11_key_sender.hpp"

namespace quillet {

Status add_desktop_services(App& app) {
  // One fence: a run's own keys reach the hook before the run ends.
  auto fence = std::make_shared<InputFence>();
  app.input_hook = std::make_shared<X11InputHook>(std::string(), fence);
  app.key_sender = std::make_shared<X11KeySender>(std::string(), fence);
  app.clipboard = std::make_shared<X11Clipboard>();
  return {};
}

}  // namespace quillet
