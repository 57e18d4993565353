#!/usr/bin/env python3
"""The tray and the window under a real window manager and a real tray: openbox, and the tint2
panel, whose tray takes the icon through XEmbed (no status-notifier watcher runs). The user
clicks the icon, picks the menu's items with the pointer, hovers over it for its tooltip, closes
the window with the window manager's own Alt+F4, and sees the icon come back when the panel
restarts."""
import re
import subprocess
import sys
import unittest
from pathlib import Path

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import STARTED, DesktopTest  # noqa: E402
from quillet_desktop import SET_UP_DONE  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

TINT2_CONFIG = Path(__file__).with_name("tint2rc")
HIDDEN = "🪟 窗口已隐藏到托盘"
# The size of the tray's icons (systray_icon_size in tint2rc).
TRAY_ICON_SIZE = 24


def is_icon_colour(red, green, blue):
    """The icon's indigo square; the panel behind it is black, its ring white."""
    return blue > 150 and blue > red + 60 and green < 160


class OpenboxAndTint2(DesktopTest):
    watcher_options = None

    def setUp(self):
        super().setUp()
        session = self.desktop.session
        self.wm = session.start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "window id" in self.root_property("_NET_SUPPORTING_WM_CHECK"),
                 "openbox to manage the screen")
        self.panel = self.start_panel()
        self.program = self.desktop.start_program("--autostart")
        self.desktop.wait_for_log(SET_UP_DONE)
        self.icon = self.embedded_icon()

    def start_panel(self):
        session = self.desktop.session
        panel = session.start(["tint2", "-c", TINT2_CONFIG], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        wait_for(lambda: session.find_window("^tint2$"), "the tint2 panel")
        return panel

    def embedded_icon(self):
        """The icon shown in the panel's tray: a window of the program's, named after the icon's
        title, that the tray has mapped."""
        def shown():
            for window in self.desktop.session.run(
                    ["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(STARTED)}$"],
                    check=False).stdout.decode().split():
                return window
            return None
        return wait_for(shown, "the icon in the panel's tray")

    def icon_drawing(self, window, name):
        """How the icon shows on the screen: its window's size, and the width and height that
        the icon's colour covers in it."""
        info = self.desktop.window_info(window)
        picture = GdkPixbuf.Pixbuf.new_from_file(str(self.desktop.capture(name, window)))
        pixels, stride = picture.get_pixels(), picture.get_rowstride()
        channels = picture.get_n_channels()
        columns, rows = set(), set()
        for y in range(picture.get_height()):
            for x in range(picture.get_width()):
                at = y * stride + x * channels
                if is_icon_colour(pixels[at], pixels[at + 1], pixels[at + 2]):
                    columns.add(x)
                    rows.add(y)
        return (int(info["Width"]), int(info["Height"]),
                max(columns) - min(columns) + 1 if columns else 0,
                max(rows) - min(rows) + 1 if rows else 0)

    def wait_for_icon_drawn(self, window, name):
        """The icon fills the size the tray gives it (tint2 trims a few pixels' margin)."""
        def drawn():
            width, height, drawn_width, drawn_height = self.icon_drawing(window, name)
            return (width == height == TRAY_ICON_SIZE and drawn_width >= TRAY_ICON_SIZE - 4
                    and drawn_height >= TRAY_ICON_SIZE - 4)
        try:
            wait_for(drawn, f"the icon drawn at {TRAY_ICON_SIZE}×{TRAY_ICON_SIZE}", 10.0)
        except AssertionError as error:
            raise AssertionError(f"{error}; it shows as {self.icon_drawing(window, name)} "
                                 f"(window width, height, drawn width, height)") from None

    def menu_closed(self, menu):
        info = self.desktop.session.run(["xwininfo", "-id", menu], check=False)
        return info.returncode != 0 or b"IsViewable" not in info.stdout

    def root_property(self, name):
        return self.desktop.session.run(["xprop", "-root", name], check=False).stdout.decode()

    def active_window(self):
        text = self.root_property("_NET_ACTIVE_WINDOW")
        return int(text.split()[-1], 16) if "window id" in text else 0

    def wait_for_shown_window(self, kind, what):
        """The program's shown window of that type (_NET_WM_WINDOW_TYPE_...)."""
        def shown():
            for window in self.desktop.session.run(
                    ["xdotool", "search", "--onlyvisible", "--classname", "quillet"],
                    check=False).stdout.decode().split():
                if kind in self.desktop.window_property(window, "_NET_WM_WINDOW_TYPE"):
                    return window
            return None
        return wait_for(shown, what)

    def open_menu(self, button):
        self.desktop.session.xdotool("mousemove", "--window", self.icon, "12", "12", "click",
                                     button)
        return self.wait_for_shown_window("_NET_WM_WINDOW_TYPE_POPUP_MENU", "the tray menu to open")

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

    def test_the_icon_is_drawn_again_each_time_the_panel_restarts(self):
        desktop = self.desktop
        self.wait_for_icon_drawn(self.icon, "real-desktop-icon.png")
        for restart in (1, 2):
            desktop.session.end(self.panel)
            self.panel = self.start_panel()
            icon = self.embedded_icon()
            self.wait_for_icon_drawn(icon, f"real-desktop-icon-after-restart-{restart}.png")
        desktop.capture("real-desktop-tray-after-restarts.png")

        # It is still the way to the program: its menu opens and shows the window.
        self.icon = icon
        window = desktop.main_window()
        self.pick(self.open_menu("1"), 0)
        wait_for(lambda: desktop.is_mapped(window), "the window to be shown")
        self.assertNotIn("[ERROR]", desktop.log_text())

    def test_hovering_over_the_icon_shows_its_tooltip(self):
        session = self.desktop.session
        # Two moves inside the icon: the toolkit shows a tooltip once the pointer rests.
        session.xdotool("mousemove", "--window", self.icon, "8", "8")
        session.xdotool("mousemove", "--window", self.icon, "12", "12")
        shown = self.wait_for_shown_window("_NET_WM_WINDOW_TYPE_TOOLTIP", "the icon's tooltip")
        self.desktop.capture("real-desktop-tooltip.png")
        self.assertGreater(int(self.desktop.window_info(shown)["Width"]), TRAY_ICON_SIZE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
