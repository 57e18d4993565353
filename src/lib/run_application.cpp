#include "lib/run_application.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/app_config.hpp"
#include "commands/handle_command.hpp"
#include "lib/embedded_assets.hpp"
#include "lib/main_window.hpp"
#include "lib/page_assets.hpp"
#include "lib/page_bridge.hpp"
#include "lib/setup.hpp"
#include "log/logging.hpp"
#include "platform/folders.hpp"
#include "platform/shell_app.hpp"

namespace quillet {
namespace {

// A test driving the page through WebDriver sets this; ordinary starts never do.
constexpr const char* kAutomationVariable = "QUILLET_ALLOW_AUTOMATION";
constexpr const char* kLaunchArgument = "--autostart";

struct Configuration {
  // None where the system cannot show the page.
  std::optional<MainWindowOptions> window;
};

// Everything fixed at build time that the shell needs; fails when the build left out the page.
Result<Configuration> build_configuration(const App& app, bool with_window) {
  Configuration result;
  if (!with_window) {
    return result;
  }
  if (find_page_asset(embedded_page_assets(), "/index.html") == nullptr) {
    return failure("the page /index.html is not embedded");
  }
  const auto& table = kMainWindow;
  MainWindowOptions& window = result.window.emplace();
  window.title = std::string(table.title);
  window.width = table.width;
  window.height = table.height;
  window.min_width = table.min_width;
  window.min_height = table.min_height;
  window.centered = table.centred;
  window.resizable = table.resizable;
  window.visible = table.visible;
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

[[noreturn]] void fail_start(System& system, const std::string& error) {
  system.report_failure(std::string(kProductName) + " could not start: " + error);
  system.exit(1);
}

PageResponse answer_page(const App& app, const PageRequest& request) {
  return answer_page_request(request, embedded_page_assets(),
                             [&app](std::string_view name, std::string_view args) {
                               return handle_command(app, name, args);
                             });
}

// Runs once the loop is ready: the window "main" is made from the configuration, then set up.
void start_running(System& system, ShellApp& shell, const Configuration& configuration,
                   SingleInstance& instance) {
  if (configuration.window) {
    const App app = shell.app;
    shell.main_window = system.make_main_window(
        *configuration.window,
        [app](const PageRequest& request) { return answer_page(app, request); });
  }

  if (Status ready = setup_application(shell); !ready) {
    system.report_failure(std::string(kProductName) + " setup failed: " + ready.error());
    system.exit(1);
  }
  // Later launches are heard only now that the window exists and is set up: one that came
  // earlier waits and is served at once.
  instance.on_hand_over([&shell](const HandOver& hand_over) {
    on_second_instance(shell, hand_over.arguments, hand_over.working_folder);
  });
  // A desktop without a tray would leave the program running hidden and out of reach.
  if (const std::shared_ptr<TrayHost> tray_host = system.tray_host()) {
    tray_host->watch([&shell](bool available) { on_tray_host_changed(shell, available); });
  }
}

}  // namespace

void run_application(System& system) {
  // The shell's own services first; the configuration is built before anything else.
  App app;
  system.add_core_services(app);

  Result<Configuration> configuration = build_configuration(app, system.hosts_page());
  if (!configuration) {
    system.report_failure("error while running the generated configuration: " +
                          configuration.error());
    system.exit(101);
  }

  // 1. Logging, also in a launch that only hands over.
  if (Status logging = log::start_logging(app); !logging) {
    fail_start(system, logging.error());
  }
  system.route_library_logs();

  // 2. The single instance: a later launch hands over and ends here, before it makes anything.
  const HandOver launch = system.this_launch();
  Result<InstanceRole> role =
      system.claim_instance(encode_hand_over(launch.working_folder, launch.arguments));
  if (!role) {
    fail_start(system, role.error());
  }
  if (std::holds_alternative<HandedOver>(*role)) {
    system.exit(0);
  }
  // Only the copy that runs begins a full log afresh: a launch that hands over would delete the
  // file the running copy goes on writing to.
  if (Status renewed = log::apply_log_start_rule(); !renewed) {
    fail_start(system, renewed.error());
  }
  const std::unique_ptr<SingleInstance> instance =
      std::move(std::get<std::unique_ptr<SingleInstance>>(*role));

  // 3. The dialogs, and 4. start with the system, with the launch argument.
  if (Status services = system.add_shell_services(app, {kLaunchArgument}); !services) {
    fail_start(system, services.error());
  }

  // The desktop, for the expansion engine.
  if (Status desktop = system.start_desktop(app); !desktop) {
    fail_start(system, desktop.error());
  }

  ShellApp shell;
  shell.app = app;
  shell.window_icon = embedded_window_icon();
  shell.tray_factory = system.tray_factory();
  shell.exit = [&system](int code) { system.exit(code); };
  system.run([&] { start_running(system, shell, *configuration, *instance); });
  system.exit(0);
}

}  // namespace quillet
