// Windows: known folders, the Run value, a named mutex with a hidden window for the single
// instance, low-level hooks, SendInput and the clipboard for expansion, the notification area
// for the tray, the common file dialogs, and the thread's message loop. The window "main" is the
// page in a browser's app window, served over loopback HTTP (browser_page_window.hpp): WebView2,
// the system's own page host, has neither SDK nor runtime where this program is built and tested.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "app/app_config.hpp"
#include "backends/win32/browser_page_window.hpp"
#include "backends/win32/common_file_dialogs.hpp"
#include "backends/win32/known_folders.hpp"
#include "backends/win32/low_level_input_hook.hpp"
#include "backends/win32/notify_icon_tray.hpp"
#include "backends/win32/precise_clock.hpp"
#include "backends/win32/registry_autostart.hpp"
#include "backends/win32/send_input_key_sender.hpp"
#include "backends/win32/single_instance.hpp"
#include "backends/win32/thread_sleep.hpp"
#include "backends/win32/win32_clipboard.hpp"
#include "base/wide_text.hpp"
#include "platform/system.hpp"

namespace quillet {
namespace {

constexpr auto kHandOverWait = std::chrono::milliseconds(2000);

// Another copy holds the mutex but shows no window to hand over to: this one runs beside it and
// hears no later launch.
class UnreachedInstance final : public SingleInstance {
 public:
  void on_hand_over(Listener /*listener*/) override {}
};

class WindowsSystem final : public System {
 public:
  void add_core_services(App& app) override {
    app.folders = std::make_shared<KnownFolders>();
    app.clock = std::make_shared<PreciseClock>();
    app.sleeper = std::make_shared<ThreadSleep>();
  }

  // The Win32 calls report their errors where they are made.
  void route_library_logs() override {}

  HandOver this_launch() const override {
    return HandOver{current_working_folder(), current_arguments()};
  }

  Result<InstanceRole> claim_instance(std::string_view hand_over) override {
    Result<InstanceClaim> claim = quillet::claim_instance(kIdentifier, hand_over, kHandOverWait);
    if (!claim) {
      return failure(claim.error());
    }
    if (std::holds_alternative<HandedOver>(*claim)) {
      return InstanceRole{HandedOver{}};
    }
    if (auto* first = std::get_if<std::unique_ptr<InstanceWindow>>(&*claim)) {
      return InstanceRole{std::unique_ptr<SingleInstance>(std::move(*first))};
    }
    return InstanceRole{std::make_unique<UnreachedInstance>()};
  }

  Status add_shell_services(App& app, const std::vector<std::string>& launch_arguments) override {
    app.dialogs = std::make_shared<CommonFileDialogs>(
        [this]() -> HWND { return window_ ? window_->page_window() : nullptr; });
    Result<std::wstring> executable = running_executable_path();
    if (!executable) {
      return failure("cannot find the program's own executable: " + executable.error());
    }
    app.autostart =
        std::make_shared<RegistryAutostart>(kProductName, std::move(*executable), launch_arguments);
    return {};
  }

  Status start_desktop(App& app) override {
    app.input_hook = std::make_shared<LowLevelInputHook>();
    app.key_sender = std::make_shared<SendInputKeySender>();
    app.clipboard = std::make_shared<Win32Clipboard>();
    return {};
  }

  std::shared_ptr<TrayFactory> tray_factory() override { return tray_; }

  // The notification area is always there; Explorer's restarts are the tray's own affair.
  std::shared_ptr<TrayHost> tray_host() override { return nullptr; }

  bool hosts_page() const override { return true; }

  // Not opened at once, whatever the options say: a browser window made only for setup to close
  // it would start the server and the browser at every start for nothing.
  std::shared_ptr<Window> make_main_window(const MainWindowOptions& options,
                                           PageRequestHandler answer_page) override {
    window_ = std::make_shared<BrowserPageWindow>(options, std::move(answer_page),
                                                  options.data_folder.parent_path() / "page-port");
    return window_;
  }

  void run(std::function<void()> ready) override {
    // The loop is ready once this thread has its message queue.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    ready();
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // A windowed program has no console: the text reaches standard error only when whoever started
  // it gave the program one (a terminal under Wine, a redirection). Started from Explorer it has
  // none, so the same text is also shown in a message box, which the user answers.
  void report_failure(std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    MessageBoxW(nullptr, utf8_to_wide(text).c_str(), utf8_to_wide(kProductName).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }

 private:
  void end_process(int code) override {
    tray_->remove_icons();
    std::fflush(nullptr);
    // Every change is written when it is made: nothing is left to save, and the listener thread
    // is not to be torn down under its feet.
    ExitProcess(static_cast<UINT>(code));
  }

  std::shared_ptr<NotifyIconTrayFactory> tray_ = std::make_shared<NotifyIconTrayFactory>();
  std::shared_ptr<BrowserPageWindow> window_;
};

}  // namespace

std::unique_ptr<System> make_system() {
  return std::make_unique<WindowsSystem>();
}

}  // namespace quillet
