#!/usr/bin/env python3
"""The program as a tray application: a hidden start with the setup lines in order, the tray's
three items over dbusmenu, showing, closing to the tray, a second launch, start with the system
and quitting."""
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import harness  # noqa: E402
from harness import Desktop, Tray, wait_for  # noqa: E402

SETUP_LINES = [
    "[app_lib][INFO] 🚀 Quillet 启动中...",
    "[app_lib][INFO] 📦 构建时间: ",
    "[app_lib][INFO] 💾 数据存储初始化完成",
    "[app_lib][INFO] 🔔 系统托盘已创建",
    "[app_lib][INFO] 🪟 最小化按钮已彻底移除",
]


class TrayProgram(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop(self.id().rsplit(".", 1)[-1])
        self.addCleanup(self.desktop.close)
        self.program = self.desktop.start_program("--autostart")
        self.desktop.wait_for_log("🪟 最小化按钮已彻底移除")
        self.tray = Tray(self.desktop)

    def test_starts_hidden_with_the_setup_lines_in_order_and_an_empty_list(self):
        log = self.desktop.log_text()
        positions = [log.find(line) for line in SETUP_LINES]
        self.assertNotIn(-1, positions, log)
        self.assertEqual(positions, sorted(positions), log)
        self.assertEqual((self.desktop.data_folder / "snippets.json").read_bytes(), b"[]")
        window = self.desktop.main_window()
        self.assertFalse(self.desktop.is_mapped(window))
        self.assertEqual(self.tray.title(), "Quillet (已启动)")

    def test_tray_menu_has_its_three_items_and_shows_the_window(self):
        items = self.tray.items()
        self.assertEqual([(label, kind) for _, label, kind, _ in items],
                         [("主界面", ""), ("开机自启", "checkmark"), ("退出", "")])
        self.assertEqual(items[1][3], 0, "start with the system is off in a fresh home")

        self.tray.click("主界面")
        window = self.desktop.main_window()
        wait_for(lambda: self.desktop.is_mapped(window), what="the window to be shown")
        geometry = self.desktop.window_geometry(window)
        self.assertEqual((geometry["Width"], geometry["Height"]), ("900", "680"))
        self.assertIn('"Quillet"', self.desktop.property(window, "WM_NAME"))
        # The functions hint: all functions (bit 0) but minimise (bit 3) taken away.
        hints = self.desktop.property(window, "_MOTIF_WM_HINTS")
        fields = [int(v, 16) for v in hints.split("=")[1].replace(",", " ").split()]
        self.assertTrue(fields[0] & 1, hints)
        self.assertEqual(fields[1], 1 | 8, hints)
        # Its minimum size.
        self.assertIn("minimum size: 720 by 500", self.desktop.property(window, "WM_NORMAL_HINTS"))

    def test_closing_the_window_hides_it_and_the_program_runs_on(self):
        self.tray.click("主界面")
        window = self.desktop.main_window()
        wait_for(lambda: self.desktop.is_mapped(window), what="the window to be shown")
        for round_number in (1, 2):
            self.desktop.send_close_request(window)
            wait_for(lambda: not self.desktop.is_mapped(window), what="the window to hide")
            wait_for(lambda: self.desktop.log_text().count("🪟 窗口已隐藏到托盘") == round_number,
                     what="one hide line per close request")
            self.assertIsNone(self.program.poll())
            self.tray.click("主界面")
            wait_for(lambda: self.desktop.is_mapped(window), what="the window shown again")
        self.assertEqual(self.desktop.main_window(), window, "the same window, never recreated")

    def test_second_launch_hands_over_exits_0_and_shows_the_window(self):
        window = self.desktop.main_window()
        self.assertFalse(self.desktop.is_mapped(window))
        second = self.desktop.start_program("--autostart", "some|thing")
        self.assertEqual(second.wait(20), 0)
        wait_for(lambda: self.desktop.is_mapped(window), what="the first instance's window")
        self.assertIsNone(self.program.poll())
        # The second launch made no window and no tray icon of its own.
        self.assertEqual([w for w in self.desktop.windows("^Quillet$")
                          if int(self.desktop.window_geometry(w)["Width"]) >= 100], [window])
        # Nothing of setup ran in it.
        self.assertEqual(self.desktop.log_text().count("🚀 Quillet 启动中..."), 1)

    def test_start_with_the_system_is_switched_by_the_check_item(self):
        entry = self.desktop.autostart_entry
        self.assertFalse(entry.exists())
        self.tray.click("开机自启")
        wait_for(entry.exists, what="the autostart entry")
        self.desktop.wait_for_log("[app_lib::tray][INFO] 🔌 开机自启已开启")
        text = entry.read_text()
        self.assertIn(f'Exec="{harness.PROGRAM.resolve()}" --autostart\n', text)
        self.assertIn("[Desktop Entry]\n", text)
        self.assertEqual(self.tray.items()[1][3], 1, "the mark flipped with the click")

        self.tray.click("开机自启")
        wait_for(lambda: not entry.exists(), what="the autostart entry to go")
        self.desktop.wait_for_log("[app_lib::tray][INFO] 🔌 开机自启已关闭")
        self.assertEqual(self.tray.items()[1][3], 0)

    def test_quit_ends_the_program_with_exit_code_0(self):
        self.tray.click("主界面")
        self.tray.click("退出")
        self.assertEqual(self.program.wait(20), 0)


class StartWithTheSystemAlreadyOn(unittest.TestCase):
    def test_check_item_starts_checked_when_the_entry_is_there(self):
        desktop = Desktop("autostart-on")
        self.addCleanup(desktop.close)
        desktop.autostart_entry.parent.mkdir(parents=True)
        desktop.autostart_entry.write_text("[Desktop Entry]\nType=Application\nExec=x\n")
        desktop.start_program()
        tray = Tray(desktop)
        wait_for(lambda: tray.items(), what="the menu")
        self.assertEqual(tray.items()[1][3], 1)


if __name__ == "__main__":
    harness.run_in_own_session_bus()
    unittest.main(verbosity=2)
