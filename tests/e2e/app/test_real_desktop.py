#!/usr/bin/env python3
"""The tray and the window under a real window manager and a real tray: openbox, and the tint2
panel, whose tray takes the icon through XEmbed (no status-notifier watcher runs). The user
clicks the icon, picks the menu's items with the pointer and closes the window with the window
manager's own Alt+F4."""
import re
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import STARTED, DesktopTest  # noqa: E402
from quillet_desktop import SET_UP_DONE  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

TINT2_CONFIG = Path(__file__).with_name("tint2rc")
HIDDEN = "🪟 窗口已隐藏到托盘"


class OpenboxAndTint2(DesktopTest):
    watcher_options = None

    def setUp(self):
        super().setUp()
        session = self.desktop.session
        self.wm = session.start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "window id" in self.root_property("_NET_SUPPORTING_WM_CHECK"),
                 "openbox to manage the screen")
        self.panel = session.start(["tint2", "-c", TINT2_CONFIG], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        wait_for(lambda: session.find_window("^tint2$"), "the tint2 panel")
        self.program = self.desktop.start_program("--autostart")
        self.desktop.wait_for_log(SET_UP_DONE)
        # The embedded icon is a window of the program's, named after the icon's title.
        self.icon = wait_for(lambda: self.desktop.session.find_window(f"^{re.escape(STARTED)}$"),
                             "the icon in the panel's tray")

    def menu_closed(self, menu):
        info = self.desktop.session.run(["xwininfo", "-id", menu], check=False)
        return info.returncode != 0 or b"IsViewable" not in info.stdout

    def root_property(self, name):
        return self.desktop.session.run(["xprop", "-root", name], check=False).stdout.decode()

    def active_window(self):
        text = self.root_property("_NET_ACTIVE_WINDOW")
        return int(text.split()[-1], 16) if "window id" in text else 0

    def open_menu(self, button):
        session = self.desktop.session
        session.xdotool("mousemove", "--window", self.icon, "12", "12", "click", button)

        def menu():
            for window in session.run(["xdotool", "search", "--onlyvisible", "--classname",
                                       "quillet"], check=False).stdout.decode().split():
                kind = self.desktop.window_property(window, "_NET_WM_WINDOW_TYPE")
                if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind:
                    return window
            return None
        return wait_for(menu, "the tray menu to open")

    def pick(self, menu, position):
        """Clicks the menu's item at the position (0, 1, 2): its three items share its height."""
        info = self.desktop.window_info(menu)
        width, height = int(info["Width"]), int(info["Height"])
        y = height * (2 * position + 1) // 6
        self.desktop.session.xdotool("mousemove", "--window", menu, str(width // 2), str(y),
                                     "click", "1")
        wait_for(lambda: self.menu_closed(menu), "the menu to close")

    def test_icon_menu_show_alt_f4_and_quit(self):
        desktop = self.desktop
        window = desktop.main_window()
        self.assertFalse(desktop.is_mapped(window))
        desktop.capture("real-desktop-tray.png")

        # A left click opens the menu, as does a right one; 主界面 shows the window in front.
        menu = self.open_menu("3")
        desktop.capture("real-desktop-menu.png")
        desktop.session.key("Escape")
        wait_for(lambda: self.menu_closed(menu), "the menu to close")
        self.pick(self.open_menu("1"), 0)
        wait_for(lambda: desktop.is_mapped(window), "the window to be shown")
        wait_for(lambda: self.active_window() == int(window, 0), "the window to be active")
        self.assertIn('"quillet", "Quillet"', desktop.window_property(window, "WM_CLASS"))
        desktop.capture("real-desktop-window.png")

        # The window manager's close: the window goes to the tray, the program runs on.
        desktop.session.key("alt+F4")
        wait_for(lambda: not desktop.is_mapped(window), "Alt+F4 to hide the window")
        desktop.wait_for_log(HIDDEN)
        self.assertTrue(self.program.running())

        # Shown again, it is the same window; then 退出 ends the program.
        self.pick(self.open_menu("1"), 0)
        wait_for(lambda: desktop.is_mapped(window), "the window to be shown again")
        self.pick(self.open_menu("1"), 2)
        self.assertEqual(self.program.popen.wait(20), 0)

        log = desktop.log_text()
        self.assertNotIn("[ERROR]", log, "a normal start and run log no error")
        self.assertNotIn("没有可用的系统托盘", log, "the XEmbed tray counts as a tray")
        self.assertEqual(log.count(HIDDEN), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
