/*
 * Runs the keyboard listener against injected input hooks. start_keyboard_listener must log a
 * fixed startup sequence, return at once, and run the hook on a thread of its own name.
 * run_keyboard_listener must log a hook failure once and return. Events the test hook emits must
 * reach the engine in their emitted order.
 */
#include "keyboard/listener.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine_test_support.hpp"
#include "keyboard/listener_state.hpp"
#ifdef _WIN32
#include "base/wide_text.hpp"
#endif

namespace quillet {
namespace {

using namespace std::chrono_literals;
using testing::LogLine;
using testing::typed;
using testing::typed_buffer;

// This is the upper bound on every wait, so a stuck listener fails the test instead of hanging it.
constexpr auto kWait = 10s;

// The calling thread's name as the system's tools read it.
std::string current_thread_name() {
#ifdef _WIN32
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // GetThreadDescription is looked up at run time, and when it is missing or fails a fixed
  // placeholder is returned.
  const auto get_description = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR description = nullptr;
  if (get_description == nullptr || FAILED(get_description(GetCurrentThread(), &description))) {
    return "(no description)";
  }
  std::string name = wide_to_utf8(description);
  // The description buffer is allocated by the system and must be freed with LocalFree.
  LocalFree(description);
  return name;
#else
  // The buffer holds 16 bytes: 15 characters and the terminator.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
#endif
}

// Remembers on which thread listen() ran, then ends at once as if the hook stopped.
class ThreadNoticingHook final : public InputHook {
 public:
  // Records the calling thread's name and returns success at once, so the listener logs a normal
  // exit.
  tl::expected<void, HookError> listen(Callback) override {
    thread_name = current_thread_name();
    return {};
  }
  void stop() override {}
  std::string thread_name;
};

class ListenerThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_listener_state_for_tests(); }
  void TearDown() override { reset_listener_state_for_tests(); }

  testing::EngineApp engine;
  testing::LogRecorder logs;
};

TEST_F(ListenerThreadTest, StartLogsReturnsAndRunsTheHookOnItsOwnThread) {
  auto hook = std::make_shared<ThreadNoticingHook>();
  App app = engine.app;
  app.input_hook = hook;

  // start returns before the hook has finished, so the test waits for the exit log line before
  // comparing the lines.
  ASSERT_TRUE(start_keyboard_listener(app).has_value());
  ASSERT_TRUE(logs.wait_for("🔑 键盘监听正常退出", kWait));

  const std::vector<LogLine> expected = {
      {log::Level::Info, "app_lib::keyboard", "🔑 正在启动全局键盘监听..."},
      {log::Level::Warn, "app_lib::keyboard",
       "⚠️  "
       "请注意：全局键盘监听需要管理员权限才能拦截其他程序的按键。"},
      {log::Level::Warn, "app_lib::keyboard",
       "⚠️  如果替换不生效，请以管理员身份重新运行此程序。"},
      {log::Level::Info, "app_lib::keyboard", "🔑 键盘监听线程已启动，等待事件..."},
      {log::Level::Info, "app_lib::keyboard", "🔑 键盘监听正常退出"},
  };
  EXPECT_EQ(logs.lines(), expected);
#ifdef _WIN32
  EXPECT_EQ(hook->thread_name, "keyboard-listener");
#else
  // Linux keeps the first 15 bytes of a thread name.
  EXPECT_EQ(hook->thread_name, "keyboard-listen");
#endif
}

TEST_F(ListenerThreadTest, StartDoesNotWaitForTheHook) {
  ASSERT_TRUE(start_keyboard_listener(engine.app).has_value());
  // The engine's hook stays in listen until stop is called. Seeing the listen call after start has
  // returned shows that start does not block on the hook.
  ASSERT_TRUE(engine.hook->wait_for_listen_calls(1, kWait));
  engine.hook->stop();
  EXPECT_TRUE(logs.wait_for("🔑 键盘监听正常退出", kWait));
}

struct HookFailureCase {
  const char* name;
  HookError error;
  std::string line;
};

class HookFailure : public ListenerThreadTest,
                    public ::testing::WithParamInterface<HookFailureCase> {};

// The error is logged as the name followed by the code in parentheses. listen is called only once,
// and the enabled flag is left untouched.
TEST_P(HookFailure, IsLoggedOnceAndEndsTheThread) {
  engine.hook->fail_with(GetParam().error);
  run_keyboard_listener(engine.app);
  const std::vector<LogLine> expected = {
      {log::Level::Info, "app_lib::keyboard", "🔑 键盘监听线程已启动，等待事件..."},
      {log::Level::Error, "app_lib::keyboard", GetParam().line},
  };
  EXPECT_EQ(logs.lines(), expected);
  EXPECT_EQ(engine.hook->listen_calls(), 1);
  EXPECT_TRUE(LISTENER_ENABLED.load());
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, HookFailure,
    ::testing::Values(
        HookFailureCase{"Keyboard", {"KeyHookError", 5}, "🔑 键盘监听错误: KeyHookError(5)"},
        HookFailureCase{"Mouse", {"MouseHookError", 1428}, "🔑 键盘监听错误: MouseHookError(1428)"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(ListenerThreadTest, HookEventsReachTheEngineInOrder) {
  testing::RecordingLauncher launcher;
  // A plain thread runs the listener here so that the test thread can emit events into it.
  std::thread listener([&] { run_keyboard_listener(engine.app, launcher.launcher()); });
  for (const InputEvent& event : typed("ab")) {
    engine.hook->emit(event);
  }
  engine.hook->emit(testing::mouse());
  // Waiting until the hook is idle makes sure every emitted event has been handled before the
  // buffer is read.
  ASSERT_TRUE(engine.hook->wait_until_idle(kWait));
  EXPECT_EQ(typed_buffer(), "ab");

  engine.hook->emit(testing::press(vk::kBack));
  for (const InputEvent& event : typed("c")) {
    engine.hook->emit(event);
  }
  engine.hook->emit(testing::press(vk::kEnd));
  ASSERT_TRUE(engine.hook->wait_until_idle(kWait));
  // stop ends listen and the thread returns. It is joined before the jobs are read, so the
  // recorded jobs are final.
  engine.hook->stop();
  listener.join();

  ASSERT_EQ(launcher.jobs.size(), 1u);
  EXPECT_EQ(launcher.jobs[0].word, "ac");
  EXPECT_FALSE(launcher.jobs[0].extra);
  EXPECT_EQ(logs.messages().back(), "🔑 键盘监听正常退出");
}

}  // namespace
}  // namespace quillet
