#!/usr/bin/env python3
"""The program as a tray application, started as the desktop starts it: a hidden start with the
setup lines in order, the tray's three items over dbusmenu, showing, closing to the tray, a
second launch, start with the system and quitting."""
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import STARTED, DesktopTest  # noqa: E402
from quillet_desktop import PROGRAM, SET_UP_DONE, TITLE  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

AUTOSTART = "开机自启"
STARTING = "🚀 Quillet 启动中..."
TRAY_BACK = "[app_lib][INFO] 🔔 系统托盘已可用，关闭窗口将隐藏到托盘"
NO_TRAY = "[app_lib][WARN] ⚠️ 没有可用的系统托盘：窗口保持显示，关闭窗口将退出程序"


class TrayProgram(DesktopTest):
    def setUp(self):
        super().setUp()
        self.program = self.desktop.start_program("--autostart")
        self.desktop.wait_for_log(SET_UP_DONE)
        self.tray = self.desktop.tray()

    def test_starts_hidden_with_the_setup_lines_in_order_and_an_empty_list(self):
        self.assert_setup_lines_in_order()
        self.assertEqual(self.desktop.snippets_file.read_bytes(), b"[]")
        self.assertFalse(self.desktop.is_mapped(self.desktop.main_window()))
        self.assertEqual(self.tray.title(), STARTED)

    def test_tray_menu_has_its_three_items_and_shows_the_window(self):
        items = [i for i in self.tray.menu_items() if i.visible]
        self.assertEqual([(i.label, i.toggle_type) for i in items],
                         [("主界面", ""), (AUTOSTART, "checkmark"), ("退出", "")])
        self.assertEqual(self.tray.item(AUTOSTART).toggle_state, 0,
                         "start with the system is off in a fresh home")

        window = self.desktop.show_main_window()
        info = self.desktop.window_info(window)
        self.assertEqual((info["Width"], info["Height"]), ("900", "680"))
        self.assertIn(f'"{TITLE}"', self.desktop.window_property(window, "WM_NAME"))
        # The functions hint: all functions (bit 0) but minimise (bit 3) taken away.
        hints = self.desktop.window_property(window, "_MOTIF_WM_HINTS")
        fields = [int(v, 16) for v in hints.split("=")[1].replace(",", " ").split()]
        self.assertTrue(fields[0] & 1, hints)
        self.assertEqual(fields[1], 1 | 8, hints)
        self.assertIn("minimum size: 720 by 500",
                      self.desktop.window_property(window, "WM_NORMAL_HINTS"))

    def test_closing_the_window_hides_it_and_the_program_runs_on(self):
        window = self.desktop.show_main_window()
        for round_number in (1, 2):
            self.desktop.send_close_request(window)
            wait_for(lambda: not self.desktop.is_mapped(window), "the window to hide")
            self.desktop.wait_for_log("🪟 窗口已隐藏到托盘", count=round_number)
            self.assertEqual(self.desktop.log_text().count("🪟 窗口已隐藏到托盘"), round_number,
                             "one hide line per close request")
            self.assertTrue(self.program.running())
            self.assertEqual(self.desktop.show_main_window(), window, "the same window, never recreated")

    def test_second_launch_hands_over_exits_0_and_shows_the_window(self):
        window = self.desktop.main_window()
        self.assertFalse(self.desktop.is_mapped(window))
        second = self.desktop.start_program("--autostart", "some|thing")
        self.assertEqual(second.popen.wait(20), 0)
        wait_for(lambda: self.desktop.is_mapped(window), "the first instance's window")
        self.assertTrue(self.program.running())
        # The second launch made no window of its own and ran nothing of the setup.
        found = self.desktop.session.run(["xdotool", "search", "--name", f"^{TITLE}$"],
                                         check=False).stdout.decode().split()
        self.assertEqual([w for w in found
                          if int(self.desktop.window_info(w).get("Width", "0")) >= 100], [window])
        self.assertEqual(self.desktop.log_text().count("🚀 Quillet 启动中..."), 1)

    def test_a_second_launch_leaves_a_full_log_to_the_running_copy(self):
        # Another program filled the file past the limit while this copy runs; a later launch
        # that only hands over must not begin it afresh under the running copy's feet.
        with self.desktop.log_file.open("ab") as log:
            log.write(b"x" * 40000 + b"\n")
        second = self.desktop.start_program()
        self.assertEqual(second.popen.wait(20), 0)
        window = self.desktop.main_window()
        wait_for(lambda: self.desktop.is_mapped(window), "the first instance's window")
        self.desktop.send_close_request(window)
        self.desktop.wait_for_log("🪟 窗口已隐藏到托盘")

    def test_start_with_the_system_is_switched_by_the_check_item(self):
        entry = self.desktop.autostart_entry
        self.assertFalse(entry.exists())
        self.tray.click(AUTOSTART)
        wait_for(entry.exists, "the autostart entry")
        self.desktop.wait_for_log("[app_lib::tray][INFO] 🔌 开机自启已开启")
        text = entry.read_text()
        self.assertIn(f'Exec="{PROGRAM.resolve()}" --autostart\n', text)
        self.assertIn("[Desktop Entry]\n", text)
        wait_for(lambda: self.tray.item(AUTOSTART).toggle_state == 1, "the mark to be set")

        self.tray.click(AUTOSTART)
        wait_for(lambda: not entry.exists(), "the autostart entry to go")
        self.desktop.wait_for_log("[app_lib::tray][INFO] 🔌 开机自启已关闭")
        wait_for(lambda: self.tray.item(AUTOSTART).toggle_state == 0, "the mark to be cleared")

    def test_quit_ends_the_program_with_exit_code_0(self):
        self.desktop.show_main_window()
        self.tray.click("退出", ends_program=True)
        self.assertEqual(self.program.popen.wait(20), 0)


class SecondLaunchWhileTheFirstStarts(DesktopTest):
    def test_the_hand_over_is_served_once_the_window_exists(self):
        # A user who double-clicks the launcher, or a launcher that starts twice.
        for delay in (0.0, 0.01, 0.02, 0.03) * 2:
            with self.subTest(delay=delay):
                starts = self.desktop.log_text().count(STARTING) + 1
                launches = [self.desktop.start_program()]
                time.sleep(delay)
                launches.append(self.desktop.start_program())
                # Whichever took the lock first runs; the other hands over and ends with 0.
                ended = wait_for(lambda: [p for p in launches if not p.running()],
                                 "one of the two launches to end")
                self.assertEqual([p.popen.returncode for p in ended], [0])
                window = self.desktop.main_window()
                wait_for(lambda: self.desktop.is_mapped(window), "the running one's window")
                self.desktop.wait_for_log(STARTING, count=starts)
                self.assertEqual(self.desktop.log_text().count(STARTING), starts,
                                 "the launch that handed over set nothing up")
                for launch in launches:
                    self.desktop.session.end(launch)


class XServerGone(DesktopTest):
    def test_the_program_says_why_it_ends(self):
        program = self.desktop.start_program()
        self.desktop.wait_for_log(SET_UP_DONE)
        display = self.desktop.session.display
        self.desktop.session.end_x_server()
        self.assertEqual(program.popen.wait(20), 1)
        self.assertIn(f"[app_lib][ERROR] ⚠️ 与 X 服务器 {display} 的连接已断开，程序退出\n",
                      self.desktop.log_text())


class OutputReaderGone(DesktopTest):
    def test_the_program_runs_on_when_its_output_has_no_reader(self):
        program = self.desktop.session.start([PROGRAM, "--autostart"], stdout=subprocess.PIPE,
                                             stderr=subprocess.DEVNULL, cwd=self.desktop.home)
        self.desktop.wait_for_log(SET_UP_DONE)
        tray = self.desktop.tray()
        program.popen.stdout.close()  # as when the launcher or the journal that read it went away

        tray.click(AUTOSTART)
        self.desktop.wait_for_log("[app_lib::tray][INFO] 🔌 开机自启已开启")
        self.assertTrue(program.running())
        tray.click("退出", ends_program=True)
        self.assertEqual(program.popen.wait(20), 0)


class StartWithTheSystemAlreadyOn(DesktopTest):
    def test_check_item_starts_checked_when_the_entry_is_there(self):
        entry = self.desktop.autostart_entry
        entry.parent.mkdir(parents=True)
        entry.write_text("[Desktop Entry]\nType=Application\nExec=x\n")
        self.desktop.start_program()
        self.desktop.wait_for_log(SET_UP_DONE)
        self.assertEqual(self.desktop.tray().item(AUTOSTART).toggle_state, 1)


class TrayThatTurnsTheFirstRegistrationDown(DesktopTest):
    """A desktop's tray that is not ready yet answers the registration with an error; a program
    that starts hidden must get into the tray all the same."""
    watcher_options = ("--turn-down", "1")

    def assert_in_the_tray(self):
        tray = self.desktop.tray()
        self.assertEqual(tray.title(), STARTED)
        self.assertEqual([i.label for i in tray.menu_items() if i.visible],
                         ["主界面", AUTOSTART, "退出"])

    def test_the_program_registers_again_and_its_menu_works(self):
        self.desktop.start_program()
        self.desktop.wait_for_log(SET_UP_DONE)
        self.assert_in_the_tray()
        self.desktop.show_main_window()

    def test_a_restarted_tray_that_turns_it_down_gets_the_program_too(self):
        self.desktop.start_program()
        self.desktop.wait_for_log(SET_UP_DONE)
        self.assert_in_the_tray()
        self.desktop.replace_watcher("--turn-down", "1")
        self.assert_in_the_tray()


class TrayThatComesAfterTheProgram(DesktopTest):
    """As at a login where the program starts before the desktop's panel."""
    watcher_options = None

    def test_the_program_registers_once_the_tray_is_there(self):
        self.desktop.start_program()
        self.desktop.wait_for_log(SET_UP_DONE)
        self.desktop.replace_watcher()
        self.assertEqual(self.desktop.tray().title(), STARTED)
        self.desktop.show_main_window()


class DesktopWithoutATray(DesktopTest):
    """A desktop with neither a status-notifier host nor an XEmbed tray (a stock GNOME session):
    the window is the only way to the program."""
    watcher_options = None

    def wait_for_the_shown_window(self):
        self.desktop.wait_for_log(NO_TRAY)
        window = self.desktop.main_window()
        wait_for(lambda: self.desktop.is_mapped(window), "the window to be shown")
        return window

    def test_the_window_shows_and_closing_it_ends_the_program(self):
        program = self.desktop.start_program("--autostart")
        window = self.wait_for_the_shown_window()
        self.assertEqual(self.desktop.log_text().count(NO_TRAY), 1)
        self.desktop.send_close_request(window)
        self.assertEqual(program.popen.wait(20), 0)

    def test_a_tray_that_comes_later_brings_closing_to_the_tray_back(self):
        program = self.desktop.start_program()
        window = self.wait_for_the_shown_window()
        self.desktop.replace_watcher()
        self.assertEqual(self.desktop.tray().title(), STARTED)
        self.desktop.wait_for_log(TRAY_BACK)
        self.desktop.send_close_request(window)
        wait_for(lambda: not self.desktop.is_mapped(window), "the window to hide")
        self.desktop.wait_for_log("🪟 窗口已隐藏到托盘")
        self.assertTrue(program.running())
        self.desktop.show_main_window()


if __name__ == "__main__":
    unittest.main(verbosity=2)
