#include "backends/win32/single_instance.hpp"

#include <windows.h>

#include <thread>

#include "base/os_error.hpp"
#include "base/wide_text.hpp"
#include "log/logging.hpp"

namespace quillet {
namespace {

constexpr std::string_view kShellTarget = "shell";
constexpr auto kWindowPoll = std::chrono::milliseconds(20);
// A first copy that hangs must not keep a later launch from ending.
constexpr UINT kSendTimeoutMs = 5000;

LRESULT CALLBACK instance_window_procedure(HWND window, UINT message, WPARAM w_param,
                                           LPARAM l_param) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l_param);
    const auto* owner =
        reinterpret_cast<const InstanceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (data == nullptr || data->dwData != kHandOverTag || owner == nullptr) {
      return FALSE;
    }
    const std::string_view text(static_cast<const char*>(data->lpData), data->cbData);
    owner->hear(decode_hand_over(text));
    return TRUE;
  }
  if (message == WM_CLOSE) {
    // Someone asks the program to end (the setup program, before it replaces the program's
    // file): the thread's loop ends, and with it the program.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, w_param, l_param);
}

HWND find_instance_window(const std::wstring& class_name, const std::wstring& title,
                          std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (HWND window = FindWindowW(class_name.c_str(), title.c_str())) {
      return window;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return nullptr;
    }
    std::this_thread::sleep_for(kWindowPoll);
  }
}

void send_hand_over(HWND window, std::string_view text) {
  COPYDATASTRUCT data{};
  data.dwData = kHandOverTag;
  // A command line holds at most 32767 units, so the text always fits.
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  // The launch the user just started may give the foreground away; the running copy may not take
  // it by itself, and it brings the page's window forward for this launch.
  DWORD first_process = 0;
  GetWindowThreadProcessId(window, &first_process);
  if (first_process != 0) {
    AllowSetForegroundWindow(first_process);
  }
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                          kSendTimeoutMs, &answer) == 0) {
    // Hung, gone, or out of reach (an elevated copy that lets no message of a lower one through).
    log::warn(kShellTarget, "single instance: the running copy could not be told: {}",
              last_os_error_text());
  } else if (answer != TRUE) {
    log::warn(kShellTarget, "single instance: the running copy did not take the hand-over");
  }
}

Result<HWND> create_instance_window(const std::wstring& class_name, const std::wstring& title) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = instance_window_procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = class_name.c_str();
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return failure(last_os_error_text());
  }
  // A top-level window that is never shown: a message-only one would escape FindWindowW.
  HWND window =
      CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, class_name.c_str(), title.c_str(),
                      WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
  if (window == nullptr) {
    return failure(last_os_error_text());
  }
  // An elevated copy hears a later launch of normal rights only through this opening of its
  // message filter. Wine has no such filter.
  if (ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr) == FALSE) {
    log::warn(kShellTarget, "single instance: later launches of lower rights cannot reach it: {}",
              last_os_error_text());
  }
  return window;
}

}  // namespace

std::string current_working_folder() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) {
    return {};
  }
  std::wstring folder(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, folder.data());
  folder.resize(length < needed ? length : 0);
  return wide_to_utf8(folder);
}

std::vector<std::string> current_arguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i) {
    arguments.push_back(wide_to_utf8(words[i]));
  }
  LocalFree(words);
  return arguments;
}

InstanceWindow::~InstanceWindow() {
  DestroyWindow(static_cast<HWND>(window_));
  CloseHandle(static_cast<HANDLE>(mutex_));
}

void InstanceWindow::hear(const HandOver& hand_over) const {
  if (listener_) {
    listener_(hand_over);
  }
}

Result<InstanceClaim> claim_instance(std::string_view identifier, std::string_view hand_over,
                                     std::chrono::milliseconds window_wait) {
  const std::wstring base = utf8_to_wide(identifier);
  const std::wstring mutex_name = base + L"-sim";
  const std::wstring class_name = base + L"-sic";
  const std::wstring title = base + L"-siw";

  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
  const DWORD made = GetLastError();
  // A copy running elevated made the mutex with rights that one of normal rights lacks: it is
  // there all the same.
  if (mutex == nullptr && made != ERROR_ACCESS_DENIED) {
    return failure(os_error_text(static_cast<int>(made)));
  }
  if (mutex == nullptr || made == ERROR_ALREADY_EXISTS) {
    if (mutex != nullptr) {
      CloseHandle(mutex);
    }
    if (HWND first = find_instance_window(class_name, title, window_wait)) {
      send_hand_over(first, hand_over);
      return InstanceClaim{HandedOver{}};
    }
    return InstanceClaim{FurtherInstance{}};
  }

  Result<HWND> window = create_instance_window(class_name, title);
  if (!window) {
    CloseHandle(mutex);
    return failure(window.error());
  }
  auto owner = std::make_unique<InstanceWindow>(mutex, *window);
  SetWindowLongPtrW(*window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner.get()));
  return InstanceClaim{std::move(owner)};
}

}  // namespace quillet
