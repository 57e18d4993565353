#!/usr/bin/env python3
"""Where the program keeps its single-instance lock and socket, and what a start that cannot
have them says: the runtime folder, the user's cache folder without one, a cleaner of old files
that removes the socket, and start-up failures that name what failed."""
import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import DesktopTest  # noqa: E402
from quillet_desktop import SET_UP_DONE  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

STARTING = "🚀 Quillet 启动中..."


class InstanceFolder(DesktopTest):
    def runtime_folder(self):
        return Path(self.desktop.session.env["XDG_RUNTIME_DIR"]) / "com.quillet.app"

    def assert_a_second_launch_hands_over(self):
        window = self.desktop.main_window()
        second = self.desktop.start_program()
        self.assertEqual(second.popen.wait(20), 0)
        wait_for(lambda: self.desktop.is_mapped(window), "the first copy's window")
        self.assertEqual(self.desktop.log_text().count(STARTING), 1, "one copy set up")

    def test_a_socket_removed_by_a_cleaner_is_made_again(self):
        program = self.desktop.start_program()
        self.desktop.wait_for_log(SET_UP_DONE)
        socket = self.runtime_folder() / "instance.sock"
        socket.unlink()
        wait_for(socket.exists, "the socket to be made again")
        self.assert_a_second_launch_hands_over()
        self.assertTrue(program.running())

    def test_without_a_runtime_folder_the_users_cache_folder_holds_it(self):
        del self.desktop.session.env["XDG_RUNTIME_DIR"]
        self.desktop.start_program()
        self.desktop.wait_for_log(SET_UP_DONE)
        folder = self.desktop.home / ".cache" / "com.quillet.app"
        self.assertTrue((folder / "instance.sock").exists())
        self.assertEqual(folder.stat().st_mode & 0o777, 0o700)
        self.assert_a_second_launch_hands_over()


class StartFailures(DesktopTest):
    """Each start fails before a window or a tray icon exists, and says what failed."""

    def start_and_fail(self):
        program = self.desktop.start_program()
        self.assertEqual(program.popen.wait(30), 1)
        self.assertEqual(self.desktop.session.find_window("^Quillet$"), None)
        return (self.desktop.session.tmp / "program-1.err").read_text()

    def test_a_missing_runtime_folder(self):
        runtime = self.desktop.session.tmp / "no-such-runtime"
        self.desktop.session.env["XDG_RUNTIME_DIR"] = str(runtime)
        self.assertEqual(self.start_and_fail(),
                         f"Quillet could not start: {runtime}/com.quillet.app: "
                         "No such file or directory (os error 2)\n")

    @unittest.skipUnless(os.geteuid() == 0, "needs root to give a folder away")
    def test_a_runtime_folder_of_another_user(self):
        folder = Path(self.desktop.session.env["XDG_RUNTIME_DIR"]) / "com.quillet.app"
        folder.mkdir(mode=0o700)
        os.chown(folder, 65534, 65534)
        self.assertEqual(self.start_and_fail(),
                         f"Quillet could not start: {folder}: not a folder of this user\n")

    def test_a_log_folder_that_cannot_be_made(self):
        logs = self.desktop.data_dir / "logs"
        logs.parent.mkdir(parents=True)
        logs.write_text("a file where the folder belongs")
        text = self.start_and_fail()
        self.assertTrue(text.startswith(f"Quillet could not start: {logs}: "), text)
        self.assertRegex(text, r"\(os error \d+\)\n$")


if __name__ == "__main__":
    unittest.main(verbosity=2)
