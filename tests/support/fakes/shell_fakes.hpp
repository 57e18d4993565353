// In-memory window, tray maker and start-with-system for the shell's tests. Each records what
// was asked of it, in order.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/listener_tooltip.hpp"
#include "platform/autostart.hpp"
#include "platform/input_hook.hpp"
#include "platform/shell_app.hpp"
#include "platform/tray.hpp"
#include "platform/window.hpp"
#include "test_app.hpp"
#include "tray/tray_icon_slot.hpp"

namespace quillet::testing {

class FakeWindow final : public Window {
 public:
  Status show() override { return record("show"); }
  Status hide() override { return record("hide"); }
  Status set_focus() override { return record("focus"); }
  Status unminimize() override { return record("unminimize"); }
  void set_event_handler(EventHandler handler) override {
    calls.emplace_back("set_event_handler");
    handler_ = std::move(handler);
  }
  Status remove_minimize_box() override {
    if (!has_native_window) {
      calls.emplace_back("remove_minimize_box failed");
      return failure("no native window");
    }
    return record("remove_minimize_box");
  }

  // What the window system does on a close box: the handler decides.
  bool close_request_vetoed() {
    WindowEvent event{WindowEventKind::CloseRequested};
    if (handler_) {
      handler_(event);
    }
    return event.close_vetoed;
  }
  bool has_handler() const { return static_cast<bool>(handler_); }

  std::vector<std::string> calls;
  bool operations_fail = false;
  bool has_native_window = true;

 private:
  Status record(const char* name) {
    calls.emplace_back(name);
    if (operations_fail) {
      return failure(std::string(name) + " failed");
    }
    return {};
  }
  EventHandler handler_;
};

class RecordingTrayIcon final : public TrayIcon {
 public:
  void set_tooltip(std::string_view text) override { tooltips.emplace_back(text); }
  std::vector<std::string> tooltips;
};

class FakeTrayFactory final : public TrayFactory {
 public:
  Result<std::shared_ptr<TrayIcon>> create(TrayIconSpec spec) override {
    made = std::move(spec);
    if (fail) {
      return failure("tray refused");
    }
    icon = std::make_shared<RecordingTrayIcon>();
    return std::shared_ptr<TrayIcon>(icon);
  }

  bool fail = false;
  std::optional<TrayIconSpec> made;
  std::shared_ptr<RecordingTrayIcon> icon;
};

class FakeAutostart final : public Autostart {
 public:
  Result<bool> is_enabled() override {
    calls.emplace_back("ask");
    if (question_fails) {
      return failure("cannot ask");
    }
    return on;
  }
  Status enable() override { return switch_to(true, "enable"); }
  Status disable() override { return switch_to(false, "disable"); }

  bool on = false;
  bool question_fails = false;
  bool switch_fails = false;
  std::vector<std::string> calls;

 private:
  Status switch_to(bool state, const char* name) {
    calls.emplace_back(name);
    if (switch_fails) {
      return failure("cannot switch");
    }
    on = state;
    return {};
  }
};

// An input hook that ends at once, as when no hook can be installed: the listener thread then
// logs that and ends, which is all setup needs of it.
class EndingInputHook final : public InputHook {
 public:
  tl::expected<void, HookError> listen(Callback) override {
    return tl::unexpected(HookError{"KeyHookError", 1});
  }
  void stop() override {}
};

// A shell handle of fakes over a temporary folder.
struct TestShell {
  TestApp base;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::shared_ptr<FakeTrayFactory> tray = std::make_shared<FakeTrayFactory>();
  std::shared_ptr<FakeAutostart> autostart = std::make_shared<FakeAutostart>();
  std::vector<int> exit_codes;
  ShellApp shell = make();

  // The tray slot is process-wide, and the tray's menu handler holds a copy of the shell handle,
  // which holds the fake factory that keeps the menu: a cycle that the program keeps for its
  // whole run but a test must break.
  ~TestShell() {
    set_listener_tooltip(nullptr);
    set_tray_icon(nullptr);
    tray->made.reset();
  }
  TestShell() = default;
  TestShell(const TestShell&) = delete;
  TestShell& operator=(const TestShell&) = delete;

 private:
  ShellApp make() {
    ShellApp handle;
    handle.app = base.app;
    handle.app.autostart = autostart;
    handle.app.input_hook = std::make_shared<EndingInputHook>();
    handle.main_window = window;
    handle.tray_factory = tray;
    handle.window_icon = embedded_window_icon_for_tests();
    handle.exit = [this](int code) { exit_codes.push_back(code); };
    return handle;
  }
  static std::span<const unsigned char> embedded_window_icon_for_tests() {
    static const std::vector<unsigned char> pixels(32 * 32 * 4, 0x7f);
    return pixels;
  }
};

}  // namespace quillet::testing
