// The Windows program: a tray expander without a window "main". The page would need WebView2,
// whose SDK and runtime this build does not have, so the configuration has no window; setup then
// skips every step on it, and a second launch hands over to a first copy that shows nothing.
#include "lib/run_application.hpp"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/app_config.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/main_window.hpp"
#include "lib/setup.hpp"
#include "log/logging.hpp"
#include "platform/hand_over.hpp"
#include "platform/shell_app.hpp"
#include "platform/win32/known_folders.hpp"
#include "platform/win32/low_level_input_hook.hpp"
#include "platform/win32/notify_icon_tray.hpp"
#include "platform/win32/precise_clock.hpp"
#include "platform/win32/registry_autostart.hpp"
#include "platform/win32/send_input_key_sender.hpp"
#include "platform/win32/single_instance.hpp"
#include "platform/win32/thread_sleep.hpp"
#include "platform/win32/win32_clipboard.hpp"

namespace quillet {
namespace {

constexpr auto kHandOverWait = std::chrono::milliseconds(2000);
constexpr const char* kLaunchArgument = "--autostart";

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  // Every change is written when it is made: nothing is left to save, and the listener thread is
  // not to be torn down under its feet.
  ExitProcess(static_cast<UINT>(code));
}

// A windowed program has no console: the text reaches standard error only when whoever started
// it gave the program one (a terminal under Wine, a redirection).
[[noreturn]] void fail_start(const std::string& error) {
  std::fprintf(stderr, "%s could not start: %s\n", std::string(kProductName).c_str(),
               error.c_str());
  end_process(1);
}

}  // namespace

void run_application() {
  App app;
  app.folders = std::make_shared<KnownFolders>();
  app.clock = std::make_shared<PreciseClock>();
  app.sleeper = std::make_shared<ThreadSleep>();

  // 1. Logging, also in a launch that only hands over.
  if (Status logging = log::start_logging(app); !logging) {
    fail_start(logging.error());
  }

  // 2. The single instance: a later launch hands over and ends here, before it makes anything.
  Result<InstanceClaim> claim = claim_instance(
      kIdentifier, encode_hand_over(current_working_folder(), current_arguments()), kHandOverWait);
  if (!claim) {
    fail_start(claim.error());
  }
  if (std::holds_alternative<HandedOver>(*claim)) {
    end_process(0);
  }

  // 3. No dialogs: only the page would open them.

  // 4. Start with the system, with the launch argument.
  Result<std::wstring> executable = running_executable_path();
  if (!executable) {
    fail_start("cannot find the program's own executable: " + executable.error());
  }
  app.autostart = std::make_shared<RegistryAutostart>(kProductName, std::move(*executable),
                                                      std::vector<std::string>{kLaunchArgument});

  app.input_hook = std::make_shared<LowLevelInputHook>();
  app.key_sender = std::make_shared<SendInputKeySender>();
  app.clipboard = std::make_shared<Win32Clipboard>();

  auto tray = std::make_shared<NotifyIconTrayFactory>();
  ShellApp shell;
  shell.app = app;
  shell.tray_factory = tray;
  shell.window_icon = embedded_window_icon();
  shell.exit = [tray](int code) {
    tray->remove_icons();
    end_process(code);
  };
  if (auto* first = std::get_if<std::unique_ptr<InstanceWindow>>(&*claim)) {
    (*first)->on_hand_over([shell](const HandOver& hand_over) {
      on_second_instance(shell, hand_over.arguments, hand_over.working_folder);
    });
  }

  // The loop is ready once this thread has its message queue; the shell would now make the window
  // "main" from the configuration, which has none.
  MSG message;
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  if (Status ready = setup_application(shell); !ready) {
    std::fprintf(stderr, "%s setup failed: %s\n", std::string(kProductName).c_str(),
                 ready.error().c_str());
    end_process(1);
  }
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  tray->remove_icons();
  end_process(0);
}

}  // namespace quillet
