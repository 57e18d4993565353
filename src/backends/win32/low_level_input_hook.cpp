#include "backends/win32/low_level_input_hook.hpp"

#include <windows.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "base/wide_text.hpp"
#include "log/logging.hpp"

namespace quillet {
namespace {

// The callback of the listen() running on this thread: low-level hook procedures run on the
// thread that installed them.
thread_local InputHook::Callback* t_callback = nullptr;

// ToUnicodeEx flag: leave the keyboard state as it is. Without it, asking for the text of a dead
// key consumes it, and the accent would never combine with the next key in the application.
constexpr UINT kKeepKeyboardState = 0x4;

// Wine announces itself through an export of its ntdll that Windows does not have.
bool running_under_wine() {
  static const bool wine = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

// The keyboard state of the foreground window's thread, read while attached to its input.
std::array<BYTE, 256> foreground_keyboard_state(DWORD foreground_thread) {
  std::array<BYTE, 256> state{};
  const DWORD own_thread = GetCurrentThreadId();
  const bool attached = foreground_thread != 0 && foreground_thread != own_thread &&
                        AttachThreadInput(own_thread, foreground_thread, TRUE) != FALSE;
  GetKeyboardState(state.data());
  if (attached) {
    AttachThreadInput(own_thread, foreground_thread, FALSE);
  }
  return state;
}

// Wine clears the key state of an input that a thread attaches to: the foreground application
// would lose the Ctrl or Shift the user holds (its Ctrl+V would type "v"). There the state comes
// from the keys that are down right now, without attaching.
std::array<BYTE, 256> current_keyboard_state() {
  std::array<BYTE, 256> state{};
  for (const int key : {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL,
                        VK_MENU, VK_LMENU, VK_RMENU}) {
    state[static_cast<std::size_t>(key)] = (GetAsyncKeyState(key) & 0x8000) != 0 ? 0x80 : 0;
  }
  state[VK_CAPITAL] = static_cast<BYTE>(GetKeyState(VK_CAPITAL) & 1);
  return state;
}

// The text of a key press in the foreground window, under its thread's keyboard state and
// layout. None for a dead key or a key without a character.
std::optional<std::string> key_text(const KBDLLHOOKSTRUCT& key) {
  const DWORD foreground_thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const std::array<BYTE, 256> state = running_under_wine()
                                          ? current_keyboard_state()
                                          : foreground_keyboard_state(foreground_thread);
  const HKL layout = GetKeyboardLayout(foreground_thread);
  std::array<wchar_t, 16> units{};
  const int count = ToUnicodeEx(key.vkCode, key.scanCode, state.data(), units.data(),
                                static_cast<int>(units.size()), kKeepKeyboardState, layout);
  if (count <= 0) {
    return std::nullopt;
  }
  return wide_to_utf8(std::wstring_view(units.data(), static_cast<std::size_t>(count)));
}

std::optional<InputEventKind> key_event_kind(WPARAM message) {
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    return InputEventKind::KeyPress;
  }
  if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    return InputEventKind::KeyRelease;
  }
  return std::nullopt;
}

// Builds the event and hands it to the callback; nothing thrown may cross the system's frames.
template <class Make>
void report(Make make_event) noexcept {
  try {
    (*t_callback)(make_event());
  } catch (...) {
    log::error(log::kTargetKeyboard, "Windows input hook: the event callback failed");
  }
}

LRESULT CALLBACK keyboard_procedure(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && t_callback != nullptr) {
    if (const std::optional<InputEventKind> kind = key_event_kind(message)) {
      const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
      report([&] {
        InputEvent event;
        event.kind = *kind;
        event.key = static_cast<std::uint16_t>(key.vkCode);
        if (*kind == InputEventKind::KeyPress) {
          event.text = key_text(key);
        }
        return event;
      });
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

bool is_reported_mouse_message(WPARAM message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK mouse_procedure(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && t_callback != nullptr && is_reported_mouse_message(message)) {
    report([] { return InputEvent{InputEventKind::Mouse, 0, std::nullopt}; });
  }
  return CallNextHookEx(nullptr, code, message, data);
}

struct InstalledHooks {
  HHOOK keyboard = nullptr;
  HHOOK mouse = nullptr;

  InstalledHooks() = default;
  InstalledHooks(const InstalledHooks&) = delete;
  InstalledHooks& operator=(const InstalledHooks&) = delete;
  ~InstalledHooks() {
    if (mouse != nullptr) {
      UnhookWindowsHookEx(mouse);
    }
    if (keyboard != nullptr) {
      UnhookWindowsHookEx(keyboard);
    }
    t_callback = nullptr;
  }
};

}  // namespace

Result<void, HookError> LowLevelInputHook::listen(Callback callback) {
  // A thread gets its message queue with its first message call; stop() can post to it from then.
  MSG message;
  PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  {
    std::lock_guard guard(lock_);
    if (std::exchange(stop_requested_, false)) {
      return {};
    }
    thread_id_ = GetCurrentThreadId();
  }

  InstalledHooks hooks;
  t_callback = &callback;
  std::optional<HookError> failed;
  hooks.keyboard = SetWindowsHookExA(WH_KEYBOARD_LL, keyboard_procedure, nullptr, 0);
  if (hooks.keyboard == nullptr) {
    failed = HookError{"KeyHookError", GetLastError()};
  } else {
    hooks.mouse = SetWindowsHookExA(WH_MOUSE_LL, mouse_procedure, nullptr, 0);
    if (hooks.mouse == nullptr) {
      failed = HookError{"MouseHookError", GetLastError()};
    }
  }
  if (!failed) {
    // The hook procedures run inside the wait. Only stop() ends it: the system posts to this
    // thread by itself too (a keyboard layout change sends WM_INPUTLANGCHANGEREQUEST), and such a
    // message must not end expansion for the rest of the run.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      DispatchMessageA(&message);
    }
  }
  {
    std::lock_guard guard(lock_);
    thread_id_ = 0;
    stop_requested_ = false;
  }
  if (failed) {
    return tl::unexpected(*failed);
  }
  return {};
}

void LowLevelInputHook::stop() {
  std::lock_guard guard(lock_);
  if (thread_id_ != 0) {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  } else {
    stop_requested_ = true;
  }
}

}  // namespace quillet
