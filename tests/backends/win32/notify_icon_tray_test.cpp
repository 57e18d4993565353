#include "backends/win32/notify_icon_tray.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <array>
#include <atomic>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace quillet {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kTrayWindowClass[] = L"com.quillet.app-tray";

std::vector<unsigned char> square_image(int size) {
  return std::vector<unsigned char>(static_cast<std::size_t>(size * size * 4), 0x80);
}

TrayIconSpec spec_with(std::span<const unsigned char> rgba, int size,
                       std::function<void(std::string_view)> on_menu_event = {}) {
  TrayIconSpec spec;
  spec.rgba = rgba;
  spec.size = size;
  spec.menu = {{"show", "主界面", TrayMenuItemKind::Plain, true, false},
               {"autostart", "开机自启", TrayMenuItemKind::Check, true, true},
               {"quit", "退出", TrayMenuItemKind::Plain, true, false}};
  spec.tooltip = "Quillet (已启动)";
  spec.on_menu_event = std::move(on_menu_event);
  return spec;
}

// This process's tray window: tests of other processes share the prefix's desktop.
HWND tray_window() {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kTrayWindowClass, nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
      return window;
    }
  }
  return nullptr;
}

TEST(NotifyIconTray, AnImageThatIsNotASquareOfPixelsIsAnError) {
  NotifyIconTrayFactory factory;
  const std::vector<unsigned char> image = square_image(32);
  const std::span<const unsigned char> short_image(image.data(), image.size() - 4);
  Result<std::shared_ptr<TrayIcon>> icon = factory.create(spec_with(short_image, 32));
  ASSERT_FALSE(icon);
  EXPECT_FALSE(icon.error().empty());
  EXPECT_EQ(tray_window(), nullptr) << "nothing is left behind";
}

// A made icon and its hidden window; the clicked items' ids are kept.
class ShownIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    icon_ = factory_.create(
        spec_with(image_, 32, [this](std::string_view id) { clicked_.emplace_back(id); }));
    ASSERT_TRUE(icon_) << icon_.error();
    window_ = tray_window();
    ASSERT_NE(window_, nullptr);
  }

  NotifyIconTrayFactory factory_;
  const std::vector<unsigned char> image_ = square_image(32);
  Result<std::shared_ptr<TrayIcon>> icon_;
  HWND window_ = nullptr;
  std::vector<std::string> clicked_;
};

TEST_F(ShownIcon, LivesInAHiddenWindowThatGoesWithIt) {
  EXPECT_FALSE(IsWindowVisible(window_));
  (*icon_)->set_tooltip("Quillet (已暂停)");
  factory_.remove_icons();
  icon_->reset();
  EXPECT_EQ(tray_window(), nullptr);
}

// Chooses the menu's item at `position` with the keyboard while the menu runs on this thread.
void choose_from_the_menu(HWND window, int position) {
  std::atomic<bool> opened = false;
  std::thread keys([&] {
    std::this_thread::sleep_for(300ms);
    std::vector<INPUT> strokes;
    auto stroke = [&](WORD key, bool up) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      strokes.push_back(input);
    };
    for (int i = 0; i < position; ++i) {
      stroke(VK_DOWN, false);
      stroke(VK_DOWN, true);
    }
    stroke(VK_RETURN, false);
    stroke(VK_RETURN, true);
    SendInput(static_cast<UINT>(strokes.size()), strokes.data(), sizeof(INPUT));
    opened = true;
  });
  // What the notification area sends when the right button is released over the icon.
  SendMessageW(window, WM_APP + 1, 1, WM_RBUTTONUP);
  keys.join();
  EXPECT_TRUE(opened);
}

TEST_F(ShownIcon, TakesTheSizeTheNotificationAreaAsksForNotTheImages) {
  // This test program declares no scale awareness: the system's small icon is 16 pixels at the
  // prefix's 96 dots an inch, half the image's 32.
  HICON shown = reinterpret_cast<HICON>(SendMessageW(window_, WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(shown, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(shown, &info));
  BITMAP colour{};
  ASSERT_NE(GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_EQ(colour.bmWidth, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(colour.bmHeight, GetSystemMetrics(SM_CYSMICON));
}

TEST_F(ShownIcon, AReleasedButtonOpensTheMenuAndAClickNamesTheItem) {
  choose_from_the_menu(window_, 2);
  choose_from_the_menu(window_, 3);
  EXPECT_EQ(clicked_, (std::vector<std::string>{"autostart", "quit"}));
}

// Whether the notification area holds this process's icon: it takes a change only for an icon
// that it has.
bool icon_is_shown(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 1;
  data.uFlags = NIF_TIP;
  std::wcscpy(data.szTip, L"Quillet (已启动)");
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void announce_the_taskbar(HWND window) {
  SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
}

TEST_F(ShownIcon, ComesBackWhenTheTaskbarIsMadeAgain) {
  ASSERT_TRUE(icon_is_shown(window_));
  // What a restarted Explorer brings: an empty notification area, then its announcement.
  NOTIFYICONDATAW gone{};
  gone.cbSize = sizeof gone;
  gone.hWnd = window_;
  gone.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
  ASSERT_FALSE(icon_is_shown(window_));
  announce_the_taskbar(window_);
  EXPECT_TRUE(icon_is_shown(window_));
}

TEST_F(ShownIcon, AnAnnouncementWhileItIsShownKeepsItInHand) {
  // Windows also announces the taskbar when the screen's scale changes, with the icon still
  // there: the icon must still be known as shown, so that leaving takes it away.
  announce_the_taskbar(window_);
  ASSERT_TRUE(icon_is_shown(window_));
  factory_.remove_icons();
  EXPECT_FALSE(icon_is_shown(window_));
}

}  // namespace
}  // namespace quillet
