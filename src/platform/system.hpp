// Main thread only. One platform as the start sequence sees it: the services it gives the
// application handle, its single instance, its window, tray and event loop, and how the process
// ends. Each platform's backend folder defines make_system(); the build links one of them.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/app.hpp"
#include "platform/hand_over.hpp"
#include "platform/main_window_options.hpp"
#include "platform/single_instance.hpp"
#include "platform/tray.hpp"
#include "platform/tray_host.hpp"
#include "platform/window.hpp"

namespace quillet {

class System {
 public:
  virtual ~System() = default;

  // The folders, the clock and the sleeper: what the configuration and logging need first.
  virtual void add_core_services(App& app) = 0;

  // Once logging runs: the messages of the system's own libraries go through it too.
  virtual void route_library_logs() = 0;

  // This launch's working folder and arguments after the program name.
  virtual HandOver this_launch() const = 0;

  // Takes the single instance, or hands the text over to the copy that holds it.
  virtual Result<InstanceRole> claim_instance(std::string_view hand_over) = 0;

  // The native dialogs, and start with the system registered with the launch arguments.
  virtual Status add_shell_services(App& app, const std::vector<std::string>& launch_arguments) = 0;

  // Opens the desktop and adds what expansion needs: the input hook, the key sender and the
  // clipboard.
  virtual Status start_desktop(App& app) = 0;

  virtual std::shared_ptr<TrayFactory> tray_factory() = 0;

  // Tells when the desktop has no tray to show the icon in; none when the system always has one.
  virtual std::shared_ptr<TrayHost> tray_host() = 0;

  // Whether the system can show the page in the window "main".
  virtual bool hosts_page() const = 0;

  // The window "main" showing the page, made as the options say; none when the system cannot
  // show it.
  virtual std::shared_ptr<Window> make_main_window(const MainWindowOptions& options,
                                                   PageRequestHandler answer_page) = 0;

  // Runs the event loop, `ready` first once the loop can serve windows. Returns when it ends.
  virtual void run(std::function<void()> ready) = 0;

  // Tells the user why the program cannot go on, where they can see it.
  virtual void report_failure(std::string_view text) = 0;

  // Ends the process at once: every change is on disk already, and no thread is torn down.
  [[noreturn]] void exit(int code) {
    end_process(code);
    std::abort();  // not reached: end_process does not return
  }

 protected:
  virtual void end_process(int code) = 0;
};

std::unique_ptr<System> make_system();

}  // namespace quillet
