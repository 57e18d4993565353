/*
 * Windows tests of NotifyIconTrayFactory. create rejects an image whose byte count is not size ×
 * size × 4 and leaves no window behind. A valid spec gives a hidden window of the tray class,
 * which is gone once the icons are removed and the icon is released. The icon's callback message
 * opens the menu, and choosing an item passes its id to on_menu_event.
 */
#include "platform/win32/notify_icon_tray.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quillet {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kTrayWindowClass[] = L"com.quillet.app-tray";

// Every byte is 0x80; size 32 gives 4096 bytes.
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
  // FindWindowExW continues after the previous match, so the loop visits each window of the class
  // until one belongs to this process.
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
  // One pixel short: 4092 bytes where 32 × 32 needs 4096.
  const std::span<const unsigned char> short_image(image.data(), image.size() - 4);
  Result<std::shared_ptr<TrayIcon>> icon = factory.create(spec_with(short_image, 32));
  ASSERT_FALSE(icon);
  EXPECT_FALSE(icon.error().empty());
  EXPECT_EQ(tray_window(), nullptr) << "nothing is left behind";
}

TEST(NotifyIconTray, TheIconLivesInAHiddenWindowThatGoesWithIt) {
  NotifyIconTrayFactory factory;
  const std::vector<unsigned char> image = square_image(32);
  Result<std::shared_ptr<TrayIcon>> icon = factory.create(spec_with(image, 32));
  ASSERT_TRUE(icon) << icon.error();
  const HWND window = tray_window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  (*icon)->set_tooltip("Quillet (已暂停)");
  // The window is checked only after both the removal and the release of the last reference.
  factory.remove_icons();
  icon->reset();
  EXPECT_EQ(tray_window(), nullptr);
}

// Chooses the menu's item at `position` with the keyboard while the menu runs on this thread.
void choose_from_the_menu(HWND window, int position) {
  // Set by the key thread after it sends the keys, to confirm the keys were sent before join
  // returns.
  std::atomic<bool> opened = false;
  std::thread keys([&] {
    // SendMessageW below does not return while the menu runs, so the keys come from this thread
    // after a delay that gives the menu time to open.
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

TEST(NotifyIconTray, AReleasedButtonOpensTheMenuAndAClickNamesTheItem) {
  NotifyIconTrayFactory factory;
  const std::vector<unsigned char> image = square_image(32);
  std::vector<std::string> clicked;
  Result<std::shared_ptr<TrayIcon>> icon =
      factory.create(spec_with(image, 32, [&](std::string_view id) { clicked.emplace_back(id); }));
  ASSERT_TRUE(icon) << icon.error();
  const HWND window = tray_window();
  ASSERT_NE(window, nullptr);

  // Position counts Down presses: 2 reaches autostart and 3 reaches quit, so the first press lands
  // on the top item.
  choose_from_the_menu(window, 2);
  choose_from_the_menu(window, 3);
  EXPECT_EQ(clicked, (std::vector<std::string>{"autostart", "quit"}));
}

}  // namespace
}  // namespace quillet
