// The expansion engine on the real X11 backends, for end-to-end tests: the input hook, the key
// sender and the clipboard on $DISPLAY, the data folder from $XDG_DATA_HOME, real delays. Logs
// go to standard output. Commands on standard input, one per line: "off" and "on" switch
// expansion, "quit" (or the end of input) ends the program. The line "hook-live" on standard
// output tells that the hook has seen its first event.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "backends/linux/system_clock.hpp"
#include "backends/linux/thread_sleeper.hpp"
#include "backends/linux/xdg_folders.hpp"
#include "backends/x11/input_fence.hpp"
#include "backends/x11/x11_clipboard.hpp"
#include "backends/x11/x11_input_hook.hpp"
#include "backends/x11/x11_key_sender.hpp"
#include "keyboard/listener.hpp"
#include "keyboard/listener_state.hpp"
#include "platform/app.hpp"
#include "platform/input_hook.hpp"

namespace quillet {
namespace {

// The real hook, announcing its first event so the test knows when to start typing.
class AnnouncingHook final : public InputHook {
 public:
  explicit AnnouncingHook(std::shared_ptr<InputFence> fence)
      : real_(std::string(), std::move(fence)) {}

  tl::expected<void, HookError> listen(Callback callback) override {
    bool announced = false;
    return real_.listen([&announced, callback = std::move(callback)](const InputEvent& event) {
      if (!announced) {
        announced = true;
        std::fputs("hook-live\n", stdout);
        std::fflush(stdout);
      }
      callback(event);
    });
  }
  void stop() override { real_.stop(); }

 private:
  X11InputHook real_;
};

}  // namespace
}  // namespace quillet

int main() {
  using namespace quillet;
  App app;
  app.folders = std::make_shared<XdgFolders>();
  app.clock = std::make_shared<SystemClock>();
  app.sleeper = std::make_shared<ThreadSleeper>();
  // Shared as the program shares it.
  auto fence = std::make_shared<InputFence>();
  app.input_hook = std::make_shared<AnnouncingHook>(fence);
  app.key_sender = std::make_shared<X11KeySender>(std::string(), fence);
  app.clipboard = std::make_shared<X11Clipboard>();
  if (auto started = start_keyboard_listener(app); !started) {
    std::fprintf(stderr, "cannot start the listener: %s\n", started.error().c_str());
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "off") {
      set_listener_enabled(false);
    } else if (line == "on") {
      set_listener_enabled(true);
    } else if (line == "quit") {
      break;
    }
    std::fflush(stdout);
  }
  app.input_hook->stop();
  std::fflush(stdout);
  // The listener thread is detached and the program ends here; nothing outlives the process.
  std::_Exit(0);
}
