/*
 * Tests claim_instance, which decides whether a launch is the first copy, hands its working folder
 * and arguments to a running copy, or runs on as a further copy. The first claim yields an
 * InstanceWindow, a window on the claiming thread, together with a named mutex; both names derive
 * from the identifier. A later claim finds them and sends its text, a working folder and arguments
 * joined by bars, in a WM_COPYDATA message. Since that message reaches the window only while its
 * thread dispatches messages, the tests pump this thread while a second claim runs on another
 * thread.
 */
#include "backends/win32/single_instance.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "log_capture.hpp"

namespace quillet {
namespace {

using namespace std::chrono_literals;

// Each test claims its own identifier, so tests of one prefix running at once never meet.
std::string identifier() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and the test name keep the mutex and window names apart across processes and
  // across tests.
  return "com.quillet.test." + std::to_string(GetCurrentProcessId()) + "." + test->name();
}

// Runs this thread's messages until done() or the deadline.
template <class Done>
bool pump_until(Done done, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Messages sent from other threads are delivered inside PeekMessageW, so pumping here is what
  // lets a hand-over reach a window made on this thread. The function returns false once the limit
  // passes with done() still false.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(Win32SingleInstance, ALaterClaimHandsItsTextToTheFirstOnItsThread) {
  const std::string id = identifier();
  // The third argument is how long a later claim waits for a running copy's window, as the test
  // without a window shows.
  Result<InstanceClaim> first = claim_instance(id, "unused", 0ms);
  ASSERT_TRUE(first) << first.error();
  auto* window = std::get_if<std::unique_ptr<InstanceWindow>>(&*first);
  ASSERT_NE(window, nullptr);
  std::optional<HandOver> heard;
  DWORD heard_on = 0;
  (*window)->on_hand_over([&](const HandOver& hand_over) {
    heard = hand_over;
    heard_on = GetCurrentThreadId();
  });

  auto later = std::async(std::launch::async,
                          [&] { return claim_instance(id, "C:\\用户|--autostart|a b", 2s); });
  ASSERT_TRUE(pump_until([&] { return heard.has_value(); }));
  const Result<InstanceClaim> second = later.get();
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*second));
  EXPECT_EQ(heard->working_folder, "C:\\用户");
  EXPECT_EQ(heard->arguments, (std::vector<std::string>{"--autostart", "a b"}));
  // The callback runs on the thread that made the first claim, not on the thread that sent the
  // text.
  EXPECT_EQ(heard_on, GetCurrentThreadId());
}

std::wstring wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// What an elevated first copy's mutex is to a launch of normal rights: there, but not to be
// opened with the rights a claim asks for.
void leave_only_synchronize_rights(const std::string& id) {
  // WRITE_DAC is the one right needed to replace the mutex's DACL below.
  HANDLE mutex = OpenMutexW(WRITE_DAC, FALSE, (wide(id) + L"-sim").c_str());
  ASSERT_NE(mutex, nullptr);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The new DACL has a single allow entry for everyone (WD). Any later open that asks for other
  // rights is denied, which the next test relies on.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:(A;;0x00100000;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  EXPECT_EQ(SetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(descriptor);
  CloseHandle(mutex);
}

TEST(Win32SingleInstance, AMutexThatCannotBeOpenedIsAnotherCopyToHandOverTo) {
  const std::string id = identifier();
  Result<InstanceClaim> first = claim_instance(id, "unused", 0ms);
  ASSERT_TRUE(first) << first.error();
  auto& window = std::get<std::unique_ptr<InstanceWindow>>(*first);
  std::optional<HandOver> heard;
  window->on_hand_over([&](const HandOver& hand_over) { heard = hand_over; });
  leave_only_synchronize_rights(id);
  // The test's own CreateMutexW now fails with ERROR_ACCESS_DENIED. This is the state that the
  // later claim must still treat as a running copy.
  ASSERT_EQ(CreateMutexW(nullptr, FALSE, (wide(id) + L"-sim").c_str()), nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  auto later = std::async(std::launch::async, [&] { return claim_instance(id, "C:\\|x", 2s); });
  ASSERT_TRUE(pump_until([&] { return heard.has_value(); }));
  const Result<InstanceClaim> second = later.get();
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*second));
  EXPECT_EQ(heard->arguments, (std::vector<std::string>{"x"}));
}

// A window of the first copy's names that answers messages as any window does.
HWND window_refusing_hand_overs(const std::string& id) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  // DefWindowProcW answers WM_COPYDATA with zero, which the claiming side reads as a refused
  // hand-over.
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  const std::wstring class_name = wide(id) + L"-sic";
  window_class.lpszClassName = class_name.c_str();
  RegisterClassExW(&window_class);
  return CreateWindowExW(0, class_name.c_str(), (wide(id) + L"-siw").c_str(), WS_POPUP, 0, 0, 0, 0,
                         nullptr, nullptr, window_class.hInstance, nullptr);
}

TEST(Win32SingleInstance, AHandOverThatTheRunningCopyDoesNotTakeIsLogged) {
  const std::string id = identifier();
  // A held mutex plus a window with the right names makes the claim see a running copy.
  HANDLE held = CreateMutexW(nullptr, FALSE, (wide(id) + L"-sim").c_str());
  ASSERT_NE(held, nullptr);
  HWND refusing = window_refusing_hand_overs(id);
  ASSERT_NE(refusing, nullptr);
  testing::LogCapture logs;

  auto later = std::async(std::launch::async, [&] { return claim_instance(id, "C:\\|x", 2s); });
  // This thread pumps so that the refusing window, created on it, can answer the second claim's
  // message.
  ASSERT_TRUE(pump_until([&] { return later.wait_for(0s) == std::future_status::ready; }));
  const Result<InstanceClaim> second = later.get();
  ASSERT_TRUE(second);
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*second)) << "the launch still ends with 0";
  EXPECT_EQ(logs.lines(), (std::vector<testing::LoggedLine>{
                              {log::Level::Warn, "shell",
                               "single instance: the running copy did not take the hand-over"}}));
  DestroyWindow(refusing);
  CloseHandle(held);
}

TEST(Win32SingleInstance, ClosingTheWindowEndsTheLoopOfItsThreadAndKeepsTheWindow) {
  const std::string id = identifier();
  Result<InstanceClaim> first = claim_instance(id, "", 0ms);
  ASSERT_TRUE(first);
  HWND window = FindWindowW((wide(id) + L"-sic").c_str(), (wide(id) + L"-siw").c_str());
  ASSERT_NE(window, nullptr);
  // WM_CLOSE leaves the window in place and posts WM_QUIT with exit code 0, as the checks below
  // show.
  SendMessageW(window, WM_CLOSE, 0, 0);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u) << "the loop's exit code";
  EXPECT_TRUE(IsWindow(window)) << "a later launch can still hand over until the program ends";
}

TEST(Win32SingleInstance, TheWindowCarriesTheNamesDerivedFromTheIdentifier) {
  const std::string id = identifier();
  Result<InstanceClaim> first = claim_instance(id, "", 0ms);
  ASSERT_TRUE(first);
  const std::wstring base(id.begin(), id.end());
  EXPECT_NE(FindWindowW((base + L"-sic").c_str(), (base + L"-siw").c_str()), nullptr);
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, (base + L"-sim").c_str());
  EXPECT_NE(mutex, nullptr);
  CloseHandle(mutex);
}

TEST(Win32SingleInstance, AMutexWithoutAWindowLetsTheLaterCopyRunOn) {
  const std::string id = identifier();
  const std::wstring mutex_name = std::wstring(id.begin(), id.end()) + L"-sim";
  HANDLE held = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
  ASSERT_NE(held, nullptr);
  const auto started = std::chrono::steady_clock::now();
  // The mutex is held but no window exists, so the claim waits its full 200 ms for one before
  // running on as a further copy.
  const Result<InstanceClaim> claim = claim_instance(id, "x", 200ms);
  ASSERT_TRUE(claim);
  EXPECT_TRUE(std::holds_alternative<FurtherInstance>(*claim));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms) << "it waited for the window";
  CloseHandle(held);
}

TEST(Win32SingleInstance, OnlyTheHandOverTagIsHeard) {
  const std::string id = identifier();
  Result<InstanceClaim> first = claim_instance(id, "", 0ms);
  ASSERT_TRUE(first);
  auto& window = std::get<std::unique_ptr<InstanceWindow>>(*first);
  int heard = 0;
  window->on_hand_over([&](const HandOver&) { ++heard; });
  const std::wstring base(id.begin(), id.end());
  HWND target = FindWindowW((base + L"-sic").c_str(), (base + L"-siw").c_str());
  ASSERT_NE(target, nullptr);
  char text[] = "C:\\|x";
  // cbData leaves out the terminating null. dwData 7 is not the hand-over tag, so the window must
  // return FALSE without calling the callback.
  COPYDATASTRUCT data{7, sizeof text - 1, text};
  EXPECT_EQ(SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), FALSE);
  data.dwData = kHandOverTag;
  EXPECT_EQ(SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
  EXPECT_EQ(heard, 1);
}

TEST(Win32SingleInstance, AFreedInstanceCanBeClaimedAgain) {
  const std::string id = identifier();
  {
    // Leaving this scope destroys the claim's window, and the second claim expects the names to be
    // free again.
    Result<InstanceClaim> first = claim_instance(id, "", 0ms);
    ASSERT_TRUE(first);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceWindow>>(*first));
  }
  Result<InstanceClaim> again = claim_instance(id, "", 0ms);
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceWindow>>(*again));
}

TEST(Win32SingleInstance, TheArgumentsAreThoseAfterTheProgramName) {
  // ctest starts this program with gtest's own flags, which the C runtime has split as well.
  std::vector<std::string> expected;
  // __argc and __argv hold the C runtime's own split of the command line; the expected list starts
  // at index 1, skipping the program name.
  for (int i = 1; i < __argc; ++i) {
    expected.emplace_back(__argv[i]);
  }
  EXPECT_EQ(current_arguments(), expected);
  char folder[MAX_PATH];
  // GetCurrentDirectoryA returns the number of characters written, or zero on failure.
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, folder), 0u);
  EXPECT_EQ(current_working_folder(), folder);
}

}  // namespace
}  // namespace quillet
