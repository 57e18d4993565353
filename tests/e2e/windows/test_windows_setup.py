"""The Windows setup program, quillet-setup-<version>.exe, under Wine on a private X server.

One prefix for every step, in order: a silent install; the program started from the Start-menu
shortcut's target expands a trigger; a silent install over the running copy ends it first; a
silent uninstall while the program runs ends it, removes its files, shortcut and registry values,
and keeps the user's snippets and log; an install by hand starts the program at its end.
"""

import json
import os
import re
import sys
import unittest
from pathlib import Path, PureWindowsPath

sys.path.insert(0, str(Path(__file__).resolve().parent))

from wine_session import RUN_KEY, WineSession  # noqa: E402
from harness import wait_for  # noqa: E402
from quillet_windows import LISTENING, ProgramLog, TargetField  # noqa: E402

APPROVED_KEY = r"Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
PLAIN = "Quick brown 狐狸"
SNIPPETS = [{"id": "1700000000000-0001", "trigger": "qk", "content": PLAIN, "tag": "plain",
             "created_at": "1700000000", "updated_at": "1700000000"}]


def build_dir() -> Path:
    return Path(os.environ["QUILLET_BUILD_DIR"])


def identity() -> dict[str, str]:
    """The program's identity constants, as the setup program was built from them."""
    header = Path(__file__).resolve().parents[3] / "src" / "app" / "app_config.hpp"
    return dict(re.findall(r'inline constexpr std::string_view (k\w+) = "([^"]*)";',
                           header.read_text(encoding="utf-8")))


class WindowsSetup(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.session = WineSession()
        cls.session.__enter__()
        cls.identity = identity()
        cls.setup_program = Path(os.environ["QUILLET_SETUP_FILE"])
        s = cls.session
        cls.install_folder = s.local_folder / "Programs" / cls.identity["kProductName"]
        cls.shortcut = (s.roaming_folder / "Microsoft" / "Windows" / "Start Menu" / "Programs" /
                        f"{cls.identity['kProductName']}.lnk")
        cls.uninstall_key = ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                             cls.identity["kIdentifier"])
        cls.data_file = s.roaming_folder / cls.identity["kIdentifier"] / "snippets.json"
        cls.log = ProgramLog(s.local_folder / cls.identity["kIdentifier"] / "logs" / "Quillet.log")
        cls.quillet = None

    @classmethod
    def tearDownClass(cls) -> None:
        cls.session.close()

    def install_silently(self) -> None:
        result = self.session.run(["wine", self.setup_program, "/S"], check=False, timeout=180)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

    def windows_path_in_prefix(self, path: Path) -> str:
        """The prefix's C: name of a path under its drive_c."""
        drive_c = self.session.prefix / "drive_c"
        return str(PureWindowsPath("C:/", *path.relative_to(drive_c).parts))

    def start_from_shortcut(self) -> None:
        target = self.session.run([
            "wine", build_dir() / "tests" / "e2e" / "windows" / "shortcut_target.exe",
            self.windows_path_in_prefix(self.shortcut)], timeout=60).stdout.decode()
        self.assertEqual(target.lower(),
                         self.windows_path_in_prefix(self.install_folder / "quillet.exe").lower())
        before = self.log.count(LISTENING)
        type(self).quillet = self.session.start_windows([target])
        self.log.wait_for_more(LISTENING, before, "the installed program to listen")

    # -- the steps ---------------------------------------------------------------------------

    def test_1_a_silent_install_puts_the_program_its_shortcut_and_its_uninstall_entry(self) -> None:
        self.install_silently()
        program = self.install_folder / "quillet.exe"
        self.assertEqual(program.read_bytes(),
                         (build_dir() / "src" / "lib" / "quillet.exe").read_bytes())
        self.assertTrue((self.install_folder / "uninstall.exe").is_file())
        self.assertTrue(self.shortcut.is_file())

        folder = self.windows_path_in_prefix(self.install_folder)
        values = self.session.registry_values(self.uninstall_key)
        for name, expected in (("DisplayName", self.identity["kProductName"]),
                               ("DisplayVersion", self.identity["kVersion"]),
                               ("Publisher", self.identity["kCompanyName"]),
                               ("DisplayIcon", folder + "\\quillet.exe"),
                               ("InstallLocation", folder),
                               ("UninstallString", f'"{folder}\\uninstall.exe"'),
                               ("QuietUninstallString", f'"{folder}\\uninstall.exe" /S')):
            with self.subTest(value=name):
                self.assertEqual(values.get(name), ("REG_SZ", expected))
        kind, size = values["EstimatedSize"]
        self.assertEqual(kind, "REG_DWORD")
        # In KiB: at least the program's own size.
        self.assertGreaterEqual(int(size, 0), program.stat().st_size // 1024)

    def test_2_the_program_started_from_the_shortcut_expands_a_trigger(self) -> None:
        self.data_file.parent.mkdir(parents=True, exist_ok=True)
        self.data_file.write_text(json.dumps(SNIPPETS, ensure_ascii=False), encoding="utf-8")
        self.start_from_shortcut()
        type(self).target = TargetField(self.session, build_dir())
        self.target.clear()
        self.target.type_and_wait_for_run(self.log, "qk", "Tab")
        self.target.expect(PLAIN)

    def test_3_a_silent_install_over_the_running_copy_ends_it_first(self) -> None:
        running = self.quillet
        self.install_silently()
        # Asked to end, the copy ended by itself: a copy ended by force gives 1.
        self.assertEqual(running.popen.wait(timeout=60), 0)
        self.start_from_shortcut()

    def test_4_a_silent_uninstall_ends_the_running_copy_and_keeps_the_users_files(self) -> None:
        s = self.session
        # Start with the system switched on, as the tray writes it, and switched off again in
        # Windows' own settings.
        s.run(["wine", "reg", "add", f"HKCU\\{RUN_KEY}", "/v", "Quillet", "/t", "REG_SZ", "/d",
               f'"{self.windows_path_in_prefix(self.install_folder)}\\quillet.exe" --autostart',
               "/f"], timeout=60)
        s.run(["wine", "reg", "add", f"HKCU\\{APPROVED_KEY}", "/v", "Quillet", "/t", "REG_BINARY",
               "/d", "030000000000000000000000", "/f"], timeout=60)
        snippets = self.data_file.read_bytes()

        # The uninstaller runs on from a copy of itself in the temporary folder and returns at once.
        s.run(["wine", self.install_folder / "uninstall.exe", "/S"], timeout=120)
        self.assertEqual(self.quillet.popen.wait(timeout=60), 0)
        wait_for(lambda: not self.install_folder.exists(), "the program's folder to go",
                 timeout=60)
        self.assertFalse(self.shortcut.exists())
        self.assertEqual(s.registry_values(self.uninstall_key), {})
        self.assertIsNone(s.registry_value(RUN_KEY, "Quillet"))
        self.assertIsNone(s.registry_value(APPROVED_KEY, "Quillet"))
        self.assertEqual(self.data_file.read_bytes(), snippets)
        self.assertIn(LISTENING, self.log.text())

    def test_5_an_install_by_hand_starts_the_program_when_it_ends(self) -> None:
        s = self.session
        before = self.log.count(LISTENING)
        setup = s.start_windows([self.setup_program])
        # The folder page, whose default button installs; the window closes when it is done.
        page = s.wait_for_window(f"{self.identity['kProductName']} 安装", timeout=60)
        s.focus(page)
        s.key("Return")
        self.assertEqual(setup.popen.wait(timeout=120), 0)
        self.log.wait_for_more(LISTENING, before, "the setup program to start the program")
        self.assertTrue((self.install_folder / "quillet.exe").is_file())


if __name__ == "__main__":
    unittest.main(verbosity=2)
