#include "backends/win32/notify_icon_tray.hpp"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "backends/win32/tray_icon_image.hpp"
#include "base/os_error.hpp"
#include "base/wide_text.hpp"
#include "log/logging.hpp"

namespace quillet {
namespace {

constexpr std::string_view kShellTarget = "shell";
constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr wchar_t kWindowClass[] = L"com.quillet.app-tray";

void copy_tip(NOTIFYICONDATAW& data, std::string_view text) {
  const std::wstring wide = utf8_to_wide(text);
  const std::size_t units = std::min(wide.size(), std::size(data.szTip) - 1);
  std::memcpy(data.szTip, wide.data(), units * sizeof(wchar_t));
  data.szTip[units] = L'\0';
}

}  // namespace

class NotifyIcon final : public TrayIcon {
 public:
  NotifyIcon(TrayIconSpec spec, HWND window, HICON icon, int icon_size, HMENU menu)
      : spec_(std::move(spec)),
        // Kept for the icons of other scales: the caller's pixels need not outlive the call.
        pixels_(spec_.rgba.begin(), spec_.rgba.end()),
        window_(window),
        icon_(icon),
        icon_size_(icon_size),
        menu_(menu) {
    data_.cbSize = sizeof data_;
    data_.hWnd = window_;
    data_.uID = kIconId;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = kIconMessage;
    data_.hIcon = icon_;
    copy_tip(data_, spec_.tooltip);
    show_as_window_icon();
  }
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;
  ~NotifyIcon() override {
    remove();
    DestroyWindow(window_);
    DestroyMenu(menu_);
    DestroyIcon(icon_);
  }

  // False while there is no taskbar to take it. The taskbar's announcement can also come while
  // it still shows the icon (Windows sends it when the screen's scale changes): the add is then
  // refused, and a change tells that the icon is there, in the size the new scale asks for.
  bool add() {
    std::lock_guard guard(lock_);
    fit_icon_to_scale();
    shown_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE ||
             Shell_NotifyIconW(NIM_MODIFY, &data_) != FALSE;
    return shown_;
  }

  void remove() {
    std::lock_guard guard(lock_);
    if (shown_) {
      Shell_NotifyIconW(NIM_DELETE, &data_);
      shown_ = false;
    }
  }

  // From any thread: the command that switches expansion runs where the page's requests do.
  void set_tooltip(std::string_view text) override {
    std::lock_guard guard(lock_);
    copy_tip(data_, text);
    if (shown_) {
      NOTIFYICONDATAW change = data_;
      change.uFlags = NIF_TIP;
      Shell_NotifyIconW(NIM_MODIFY, &change);
    }
  }

  void open_menu() {
    POINT pointer{};
    GetCursorPos(&pointer);
    // Without being the foreground window, the menu would not close when the user clicks
    // elsewhere.
    SetForegroundWindow(window_);
    const auto command =
        static_cast<UINT>(TrackPopupMenuEx(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                           pointer.x, pointer.y, window_, nullptr));
    PostMessageW(window_, WM_NULL, 0, 0);
    if (command == 0 || command > spec_.menu.size()) {
      return;
    }
    TrayMenuItem& item = spec_.menu[command - 1];
    if (item.kind == TrayMenuItemKind::Check) {
      item.checked = !item.checked;
      CheckMenuItem(menu_, command,
                    static_cast<UINT>(MF_BYCOMMAND | (item.checked ? MF_CHECKED : MF_UNCHECKED)));
    }
    if (spec_.on_menu_event) {
      spec_.on_menu_event(item.id);
    }
  }

 private:
  // The window's small icon is the tray's: what a look at the window shows.
  void show_as_window_icon() {
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }

  void fit_icon_to_scale() {
    const int wanted = notification_icon_size(window_);
    if (wanted == icon_size_) {
      return;
    }
    Result<HICON> resized = icon_from_rgba(pixels_, spec_.size, wanted);
    if (!resized) {
      return;  // the icon of the earlier scale is still better than none
    }
    HICON earlier = icon_;
    icon_ = *resized;
    icon_size_ = wanted;
    data_.hIcon = icon_;
    show_as_window_icon();
    DestroyIcon(earlier);
  }

  TrayIconSpec spec_;
  std::vector<unsigned char> pixels_;
  HWND window_;
  HICON icon_;
  int icon_size_;
  HMENU menu_;
  std::mutex lock_;
  NOTIFYICONDATAW data_{};
  bool shown_ = false;
};

namespace {

UINT taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

LRESULT CALLBACK tray_window_procedure(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  auto* icon = reinterpret_cast<NotifyIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (icon != nullptr) {
    try {
      if (message == kIconMessage) {
        const UINT mouse = LOWORD(l_param);
        if (mouse == WM_LBUTTONUP || mouse == WM_RBUTTONUP) {
          icon->open_menu();
        }
        return 0;
      }
      if (message == taskbar_created_message() && message != 0) {
        icon->add();
        return 0;
      }
    } catch (const std::exception& failed) {
      log::error(kShellTarget, "tray: a menu handler failed: {}", failed.what());
      return 0;
    }
  }
  return DefWindowProcW(window, message, w_param, l_param);
}

Result<HWND> create_tray_window() {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = tray_window_procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = kWindowClass;
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return failure(last_os_error_text());
  }
  // A top-level window, never shown: message-only windows do not hear TaskbarCreated.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, module, nullptr);
  if (window == nullptr) {
    return failure(last_os_error_text());
  }
  // Explorer runs with normal rights: an elevated copy hears its restart only through this
  // opening of the message filter. Wine has no such filter.
  if (const UINT announcement = taskbar_created_message();
      announcement != 0 &&
      ChangeWindowMessageFilterEx(window, announcement, MSGFLT_ALLOW, nullptr) == FALSE) {
    log::warn(kShellTarget, "tray: a restarted taskbar cannot reach it: {}", last_os_error_text());
  }
  return window;
}

Result<HMENU> create_menu(const std::vector<TrayMenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) {
    return failure(last_os_error_text());
  }
  UINT command = 1;  // 0 is what the menu answers when nothing was chosen
  for (const TrayMenuItem& item : items) {
    UINT flags = MF_STRING;
    flags |= item.enabled ? MF_ENABLED : MF_GRAYED;
    if (item.kind == TrayMenuItemKind::Check && item.checked) {
      flags |= MF_CHECKED;
    }
    const std::wstring label = utf8_to_wide(item.label);
    if (AppendMenuW(menu, flags, command++, label.c_str()) == FALSE) {
      const std::string error = last_os_error_text();
      DestroyMenu(menu);
      return failure(error);
    }
  }
  return menu;
}

}  // namespace

Result<std::shared_ptr<TrayIcon>> NotifyIconTrayFactory::create(TrayIconSpec spec) {
  Result<HMENU> menu = create_menu(spec.menu);
  if (!menu) {
    return failure(menu.error());
  }
  Result<HWND> window = create_tray_window();
  if (!window) {
    DestroyMenu(*menu);
    return failure(window.error());
  }
  const int icon_size = notification_icon_size(*window);
  Result<HICON> image = icon_from_rgba(spec.rgba, spec.size, icon_size);
  if (!image) {
    DestroyWindow(*window);
    DestroyMenu(*menu);
    return failure(image.error());
  }
  auto icon = std::make_shared<NotifyIcon>(std::move(spec), *window, *image, icon_size, *menu);
  SetWindowLongPtrW(*window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(icon.get()));
  if (!icon->add()) {
    // The taskbar is not up yet (a start with the session can come first); it announces itself.
    log::warn(kShellTarget, "tray: the notification area is not ready, the icon follows it");
  }
  std::lock_guard guard(lock_);
  icons_.push_back(icon);
  return std::shared_ptr<TrayIcon>(std::move(icon));
}

void NotifyIconTrayFactory::remove_icons() {
  std::lock_guard guard(lock_);
  for (const std::weak_ptr<NotifyIcon>& held : icons_) {
    if (const std::shared_ptr<NotifyIcon> icon = held.lock()) {
      icon->remove();
    }
  }
}

}  // namespace quillet
