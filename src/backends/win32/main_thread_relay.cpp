#include "backends/win32/main_thread_relay.hpp"

#include <windows.h>

#include "base/os_error.hpp"

namespace quillet {
namespace {

constexpr wchar_t kClassName[] = L"com.quillet.app-relay";
constexpr UINT kRunMessage = WM_APP + 1;

LRESULT CALLBACK relay_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunMessage) {
    (*reinterpret_cast<const std::function<void()>*>(lparam))();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

Result<std::unique_ptr<MainThreadRelay>> MainThreadRelay::create() {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = &relay_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = kClassName;
  // Registered once per process; a later relay finds the class there.
  if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return failure("cannot register the relay's window class: " + last_os_error_text());
  }
  HWND window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    return failure("cannot make the relay's window: " + last_os_error_text());
  }
  return std::unique_ptr<MainThreadRelay>(new MainThreadRelay(window));
}

MainThreadRelay::~MainThreadRelay() {
  DestroyWindow(static_cast<HWND>(window_));
}

void MainThreadRelay::run(const std::function<void()>& call) const {
  auto* window = static_cast<HWND>(window_);
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    call();
    return;
  }
  SendMessageW(window, kRunMessage, 0, reinterpret_cast<LPARAM>(&call));
}

}  // namespace quillet
