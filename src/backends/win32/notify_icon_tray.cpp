#include "backends/win32/notify_icon_tray.hpp"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "base/os_error.hpp"
#include "base/wide_text.hpp"
#include "log/logging.hpp"

namespace quillet {
namespace {

constexpr std::string_view kShellTarget = "shell";
constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr wchar_t kWindowClass[] = L"com.quillet.app-tray";

// A 32-bit colour bitmap with alpha and an empty mask: the system draws the alpha.
Result<HICON> icon_from_rgba(std::span<const unsigned char> rgba, int size) {
  const auto pixels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  if (size <= 0 || rgba.size() != pixels * 4) {
    return failure("the tray image is not a square of RGBA pixels");
  }
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  header.bV5Height = -size;  // rows from the top
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                   DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (color == nullptr || bits == nullptr) {
    return failure(last_os_error_text());
  }
  auto* bgra = static_cast<unsigned char*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    bgra[4 * i + 0] = rgba[4 * i + 2];
    bgra[4 * i + 1] = rgba[4 * i + 1];
    bgra[4 * i + 2] = rgba[4 * i + 0];
    bgra[4 * i + 3] = rgba[4 * i + 3];
  }
  // Monochrome rows are padded to 16 bits.
  const std::vector<unsigned char> mask_bits(
      static_cast<std::size_t>((size + 15) / 16 * 2) * static_cast<std::size_t>(size), 0);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, mask_bits.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = color;
  HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
  const std::string error = icon == nullptr ? last_os_error_text() : std::string();
  DeleteObject(color);
  if (mask != nullptr) {
    DeleteObject(mask);
  }
  if (icon == nullptr) {
    return failure(error);
  }
  return icon;
}

void copy_tip(NOTIFYICONDATAW& data, std::string_view text) {
  const std::wstring wide = utf8_to_wide(text);
  const std::size_t units = std::min(wide.size(), std::size(data.szTip) - 1);
  std::memcpy(data.szTip, wide.data(), units * sizeof(wchar_t));
  data.szTip[units] = L'\0';
}

}  // namespace

class NotifyIcon final : public TrayIcon {
 public:
  NotifyIcon(TrayIconSpec spec, HWND window, HICON icon, HMENU menu)
      : spec_(std::move(spec)), window_(window), icon_(icon), menu_(menu) {
    data_.cbSize = sizeof data_;
    data_.hWnd = window_;
    data_.uID = kIconId;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = kIconMessage;
    data_.hIcon = icon_;
    copy_tip(data_, spec_.tooltip);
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
  // refused, and a change tells that the icon is there.
  bool add() {
    std::lock_guard guard(lock_);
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
  TrayIconSpec spec_;
  HWND window_;
  HICON icon_;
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
  (void)taskbar_created_message();
  Result<HMENU> menu = create_menu(spec.menu);
  if (!menu) {
    return failure(menu.error());
  }
  Result<HICON> image = icon_from_rgba(spec.rgba, spec.size);
  if (!image) {
    DestroyMenu(*menu);
    return failure(image.error());
  }
  Result<HWND> window = create_tray_window();
  if (!window) {
    DestroyIcon(*image);
    DestroyMenu(*menu);
    return failure(window.error());
  }
  auto icon = std::make_shared<NotifyIcon>(std::move(spec), *window, *image, *menu);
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
