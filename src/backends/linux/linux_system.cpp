// The Linux desktop: XDG folders and autostart, the single instance over a Unix socket, X11 for
// expansion (RECORD, XTEST, the selections), GTK and WebKitGTK for the window, the tray and the
// dialogs, and GLib's main loop.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "app/app_config.hpp"
#include "backends/gtk/appindicator_tray.hpp"
#include "backends/gtk/desktop_tray_host.hpp"
#include "backends/gtk/embedded_plug_updates.hpp"
#include "backends/gtk/glib_log.hpp"
#include "backends/gtk/gtk_dialogs.hpp"
#include "backends/gtk/gtk_main_window.hpp"
#include "backends/gtk/idle_wake_ups.hpp"
#include "backends/gtk/main_loop_probe.hpp"
#include "backends/gtk/software_drawing.hpp"
#include "backends/linux/single_instance.hpp"
#include "backends/linux/system_clock.hpp"
#include "backends/linux/thread_sleeper.hpp"
#include "backends/linux/xdg_autostart.hpp"
#include "backends/linux/xdg_folders.hpp"
#include "backends/x11/input_fence.hpp"
#include "backends/x11/x11_clipboard.hpp"
#include "backends/x11/x11_input_hook.hpp"
#include "backends/x11/x11_key_sender.hpp"
#include "backends/x11/xlib_process.hpp"
#include "log/logging.hpp"
#include "platform/system.hpp"

namespace quillet {
namespace {

constexpr auto kHandOverWait = std::chrono::milliseconds(2000);
// The indicator's id, which status-notifier hosts show and keep settings under.
constexpr const char* kIndicatorId = "quillet";

// The first copy's socket and lock, served from GLib's main loop.
class LoopInstanceServer final : public SingleInstance {
 public:
  explicit LoopInstanceServer(InstanceServer server) : server_(std::move(server)) {
    // A cleaner took the socket, the lock or the folder: later launches must still find this
    // copy.
    g_unix_fd_add(server_.watch_fd(), G_IO_IN, &on_folder_changed, this);
  }
  LoopInstanceServer(const LoopInstanceServer&) = delete;
  LoopInstanceServer& operator=(const LoopInstanceServer&) = delete;

  void on_hand_over(Listener listener) override {
    const bool first = !listener_;
    listener_ = std::move(listener);
    if (first) {
      g_unix_fd_add(server_.listen_fd(), G_IO_IN, &on_connection, this);
    }
  }

 private:
  static gboolean on_connection(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
    auto* self = static_cast<LoopInstanceServer*>(data);
    if (std::optional<std::string> text = self->server_.accept_hand_over()) {
      self->listener_(decode_hand_over(*text));
    }
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_folder_changed(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
    static_cast<LoopInstanceServer*>(data)->server_.restore();
    return G_SOURCE_CONTINUE;
  }

  InstanceServer server_;
  Listener listener_;
};

class LinuxSystem final : public System {
 public:
  void add_core_services(App& app) override {
    // Every log line also goes to standard output. When that is a pipe or socket whose reader
    // has gone (a launcher that quit, a restarted journal), the write must fail, not end the
    // program.
    std::signal(SIGPIPE, SIG_IGN);
    app.folders = std::make_shared<XdgFolders>();
    app.clock = std::make_shared<SystemClock>();
    app.sleeper = std::make_shared<ThreadSleeper>();
  }

  void route_library_logs() override { quillet::route_library_logs(); }

  HandOver this_launch() const override {
    return HandOver{current_working_folder(), current_arguments()};
  }

  Result<InstanceRole> claim_instance(std::string_view hand_over) override {
    Result<std::filesystem::path> folder = instance_folder(kIdentifier);
    if (!folder) {
      return failure(folder.error());
    }
    instance_folder_ = *folder;
    Result<InstanceClaim> claim = quillet::claim_instance(*folder, hand_over, kHandOverWait);
    if (!claim) {
      return failure(claim.error());
    }
    if (std::holds_alternative<HandedOver>(*claim)) {
      return InstanceRole{HandedOver{}};
    }
    return InstanceRole{
        std::make_unique<LoopInstanceServer>(std::move(std::get<InstanceServer>(*claim)))};
  }

  Status add_shell_services(App& app, const std::vector<std::string>& launch_arguments) override {
    // Over the window while it is shown.
    app.dialogs = std::make_shared<GtkDialogs>([this]() -> GtkWindow* {
      return window_ && window_->visible() ? window_->gtk_window() : nullptr;
    });

    Result<std::filesystem::path> executable = running_executable_path();
    if (!executable) {
      return failure("cannot find the program's own executable: " + executable.error());
    }
    Result<std::filesystem::path> autostart_folder = xdg_autostart_folder();
    if (!autostart_folder) {
      return failure(autostart_folder.error());
    }
    app.autostart = std::make_shared<XdgAutostart>(*autostart_folder, std::string(kProductName),
                                                   *executable, launch_arguments);
    return {};
  }

  Status start_desktop(App& app) override {
    prefer_software_drawing();
    quiet_idle_wake_ups();
    if (Status threads = prepare_x11_threads(); !threads) {
      return threads;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
      return failure("cannot open the display");
    }
    balance_embedded_plug_updates();
    end_with_the_display([](const char* display) {
      log::error(log::kTargetApp, "⚠️ 与 X 服务器 {} 的连接已断开，程序退出",
                 display);
    });
    // One fence: a run's own keys reach the hook before the run ends.
    auto fence = std::make_shared<InputFence>();
    app.input_hook = std::make_shared<X11InputHook>(std::string(), fence);
    app.key_sender = std::make_shared<X11KeySender>(std::string(), fence);
    app.clipboard = std::make_shared<X11Clipboard>();
    return {};
  }

  std::shared_ptr<TrayFactory> tray_factory() override {
    return std::make_shared<AppIndicatorTrayFactory>(kIndicatorId, instance_folder_);
  }

  std::shared_ptr<TrayHost> tray_host() override {
    if (!tray_host_) {
      tray_host_ = std::make_shared<DesktopTrayHost>();
    }
    return tray_host_;
  }

  bool hosts_page() const override { return true; }

  std::shared_ptr<Window> make_main_window(const MainWindowOptions& options,
                                           PageRequestHandler answer_page) override {
    window_ = std::make_shared<GtkMainWindow>(options, std::move(answer_page));
    if (options.visible) {
      (void)window_->show();
      (void)window_->set_focus();
    }
    return window_;
  }

  void run(std::function<void()> ready) override {
    ready_ = std::move(ready);
    g_idle_add(&on_loop_ready, this);
    start_main_loop_probe_if_asked();
    gtk_main();
  }

  void report_failure(std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }

 private:
  void end_process(int code) override {
    std::fflush(nullptr);
    // Every change is written when it is made: nothing is left to save, and the listener thread
    // and WebKit's threads are not to be torn down under their feet.
    _exit(code);
  }

  static gboolean on_loop_ready(gpointer data) {
    static_cast<LinuxSystem*>(data)->ready_();
    return G_SOURCE_REMOVE;
  }

  std::filesystem::path instance_folder_;
  std::shared_ptr<GtkMainWindow> window_;
  std::shared_ptr<DesktopTrayHost> tray_host_;
  std::function<void()> ready_;
};

}  // namespace

std::unique_ptr<System> make_system() {
  return std::make_unique<LinuxSystem>();
}

}  // namespace quillet
