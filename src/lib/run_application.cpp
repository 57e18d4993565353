#include "lib/run_application.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/app_config.hpp"
#include "commands/handle_command.hpp"
#include "data/snippet_store.hpp"
#include "lib/desktop_services.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/main_window.hpp"
#include "lib/page_assets.hpp"
#include "lib/page_bridge.hpp"
#include "lib/setup.hpp"
#include "log/logging.hpp"
#include "platform/gtk/appindicator_tray.hpp"
#include "platform/gtk/desktop_tray_host.hpp"
#include "platform/gtk/embedded_plug_maps.hpp"
#include "platform/gtk/glib_log.hpp"
#include "platform/gtk/gtk_dialogs.hpp"
#include "platform/gtk/gtk_main_window.hpp"
#include "platform/gtk/idle_wake_ups.hpp"
#include "platform/gtk/software_drawing.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/system_clock.hpp"
#include "platform/linux/thread_sleeper.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/shell_app.hpp"

namespace quillet {
namespace {

// A test driving the page through WebDriver sets this; ordinary starts never do.
constexpr const char* kAutomationVariable = "QUILLET_ALLOW_AUTOMATION";
constexpr auto kHandOverWait = std::chrono::milliseconds(2000);
constexpr const char* kLaunchArgument = "--autostart";

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  // Every change is written when it is made: nothing is left to save, and the listener thread
  // and WebKit's threads are not to be torn down under their feet.
  _exit(code);
}

[[noreturn]] void fail_start(const std::string& error) {
  std::fprintf(stderr, "%s could not start: %s\n", std::string(kProductName).c_str(),
               error.c_str());
  end_process(1);
}

struct Configuration {
  MainWindowOptions window;
};

// Everything fixed at build time that the shell needs; fails when the build left out the page.
Result<Configuration> build_configuration(const App& app) {
  if (find_page_asset(embedded_page_assets(), "/index.html") == nullptr) {
    return failure("the page /index.html is not embedded");
  }
  const auto& table = kMainWindow;
  Configuration result;
  MainWindowOptions& window = result.window;
  window.title = std::string(table.title);
  window.width = table.width;
  window.height = table.height;
  window.min_width = table.min_width;
  window.min_height = table.min_height;
  window.centered = table.centred;
  window.resizable = table.resizable;
  window.icon_rgba = embedded_window_icon();
  window.icon_size = kWindowIconSize;
  window.page_path = "/" + std::string(table.page);
  Result<std::filesystem::path> local = app.folders->local_app_data();
  const std::filesystem::path base =
      (local ? *local : std::filesystem::path(".")) / std::string(kIdentifier);
  window.data_folder = base / "webview";
  window.cache_folder = base / "webview-cache";
  const char* automation = std::getenv(kAutomationVariable);
  window.allow_automation = automation != nullptr && std::string_view(automation) == "1";
  return result;
}

struct Running {
  ShellApp shell;
  Configuration configuration;
  std::optional<InstanceServer> instance;
  std::shared_ptr<GtkMainWindow> window;
  DesktopTrayHost tray_host;
};

gboolean on_hand_over(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
  auto* running = static_cast<Running*>(data);
  if (std::optional<std::string> text = running->instance->accept_hand_over()) {
    const HandOver hand_over = decode_hand_over(*text);
    on_second_instance(running->shell, hand_over.arguments, hand_over.working_folder);
  }
  return G_SOURCE_CONTINUE;
}

// A cleaner took the socket, the lock or the folder: later launches must still find this copy.
gboolean on_instance_folder_changed(gint /*fd*/, GIOCondition /*condition*/, gpointer data) {
  static_cast<Running*>(data)->instance->restore();
  return G_SOURCE_CONTINUE;
}

PageResponse answer_page(const App& app, const PageRequest& request) {
  return answer_page_request(request, embedded_page_assets(),
                             [&app](std::string_view name, std::string_view args) {
                               return handle_command(app, name, args);
                             });
}

// Runs once the loop is ready: the window "main" is made from the configuration, then set up.
gboolean start_running(gpointer data) {
  auto* running = static_cast<Running*>(data);
  const App app = running->shell.app;
  running->window = std::make_shared<GtkMainWindow>(
      running->configuration.window,
      [app](const PageRequest& request) { return answer_page(app, request); });
  (void)running->window->show();
  (void)running->window->set_focus();
  running->shell.main_window = running->window;

  if (Status ready = setup_application(running->shell); !ready) {
    std::fprintf(stderr, "%s setup failed: %s\n", std::string(kProductName).c_str(),
                 ready.error().c_str());
    end_process(1);
  }
  // Later launches are heard only now that the window exists and is set up: one that came
  // earlier waits in the socket's queue and is served at once.
  if (running->instance) {
    g_unix_fd_add(running->instance->listen_fd(), G_IO_IN, &on_hand_over, running);
  }
  // A desktop without a tray would leave the program running hidden and out of reach.
  running->tray_host.watch(
      [running](bool available) { on_tray_host_changed(running->shell, available); });
  return G_SOURCE_REMOVE;
}

}  // namespace

void run_application() {
  // Every log line also goes to standard output. When that is a pipe or socket whose reader has
  // gone (a launcher that quit, a restarted journal), the write must fail, not end the program.
  std::signal(SIGPIPE, SIG_IGN);

  // The shell's own services first; the configuration is built before anything else.
  App app;
  app.folders = std::make_shared<XdgFolders>();
  app.clock = std::make_shared<SystemClock>();
  app.sleeper = std::make_shared<ThreadSleeper>();

  Result<Configuration> configuration = build_configuration(app);
  if (!configuration) {
    std::fprintf(stderr, "error while running the generated configuration: %s\n",
                 configuration.error().c_str());
    end_process(101);
  }

  // 1. Logging, also in a launch that only hands over.
  if (Status logging = log::start_logging(app); !logging) {
    fail_start(logging.error());
  }
  route_library_logs();

  // 2. The single instance: a later launch hands over and ends here, before it makes anything.
  Result<std::filesystem::path> instance_place = instance_folder(kIdentifier);
  if (!instance_place) {
    fail_start(instance_place.error());
  }
  const std::filesystem::path instance = *instance_place;
  Result<InstanceClaim> claim = claim_instance(
      instance, encode_hand_over(current_working_folder(), current_arguments()), kHandOverWait);
  if (!claim) {
    fail_start(claim.error());
  }
  if (std::holds_alternative<HandedOver>(*claim)) {
    end_process(0);
  }

  auto running = new Running{};  // lives as long as the process
  running->configuration = std::move(*configuration);
  running->instance.emplace(std::move(std::get<InstanceServer>(*claim)));
  g_unix_fd_add(running->instance->watch_fd(), G_IO_IN, &on_instance_folder_changed, running);

  // 3. The dialogs, over the window while it is shown.
  app.dialogs = std::make_shared<GtkDialogs>([running]() -> GtkWindow* {
    return running->window && running->window->visible() ? running->window->gtk_window() : nullptr;
  });

  // 4. Start with the system, with the launch argument.
  Result<std::filesystem::path> executable = running_executable_path();
  if (!executable) {
    fail_start("cannot find the program's own executable: " + executable.error());
  }
  Result<std::filesystem::path> autostart_folder = xdg_autostart_folder();
  if (!autostart_folder) {
    fail_start(autostart_folder.error());
  }
  app.autostart =
      std::make_shared<XdgAutostart>(*autostart_folder, std::string(kProductName), *executable,
                                     std::vector<std::string>{kLaunchArgument});

  prefer_software_drawing();
  quiet_idle_wake_ups();
  if (Status threads = prepare_x11_threads(); !threads) {
    fail_start(threads.error());
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    fail_start("cannot open the display");
  }
  balance_embedded_plug_maps();
  end_with_the_display([](const char* display) {
    log::error(log::kTargetApp, "⚠️ 与 X 服务器 {} 的连接已断开，程序退出",
               display);
  });
  if (Status desktop = add_desktop_services(app); !desktop) {
    fail_start(desktop.error());
  }

  running->shell.app = app;
  running->shell.window_icon = embedded_window_icon();
  running->shell.tray_factory = std::make_shared<AppIndicatorTrayFactory>("quillet", instance);
  running->shell.exit = [](int code) { end_process(code); };
  g_idle_add(&start_running, running);
  gtk_main();
  end_process(0);
}

}  // namespace quillet
