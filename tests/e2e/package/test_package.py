#!/usr/bin/env python3
"""The Debian package of this build: what it holds and needs, what Debian's own checks (lintian)
find in it, and its program started from the folder it was unpacked into, as the desktop starts
an installed program."""
import configparser
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "app"))

from quillet_desktop import QuilletDesktop, SET_UP_DONE  # noqa: E402

from harness import build_dir, wait_for  # noqa: E402  (put on the path by quillet_desktop)

ENTRY = "usr/share/applications/com.quillet.app.desktop"
# The sizes panels and menus ask the icon theme for.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICONS = {size: f"usr/share/icons/hicolor/{size}x{size}/apps/com.quillet.app.png"
         for size in ICON_SIZES}
FILES = {
    "usr/bin/quillet",
    ENTRY,
    "usr/share/doc/quillet/copyright",
    "usr/share/doc/quillet/changelog.gz",
    *ICONS.values(),
}
# What the program links to or loads, by the Debian names of this release.
NEEDED = ["libgtk-3-0", "libwebkit2gtk-4.1-0", "libayatana-appindicator3-1", "libxtst6",
          "libxkbcommon-x11-0", "libfmt9", "libbrotli1", "libgl1-mesa-dri"]


def session_starts(entry: Path) -> bool:
    """Whether a session that reads desktop entries as GLib does would start this one: GLib turns
    down an entry whose TryExec program is missing."""
    try:
        return Gio.DesktopAppInfo.new_from_filename(str(entry)) is not None
    except TypeError:  # the constructor gave nothing
        return False


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="quillet-package-")
        out = Path(cls.scratch.name)
        subprocess.run(["cpack", "-G", "DEB", "-B", str(out / "deb"), "--config",
                        str(build_dir() / "CPackConfig.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        debs = list((out / "deb").glob("quillet_*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = out / "root"
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.deb), name], check=True,
                              capture_output=True, text=True).stdout.strip()

    def test_it_holds_the_program_its_entry_and_icons_and_names_what_they_need(self):
        listed = subprocess.run(["dpkg-deb", "-c", str(self.deb)], check=True,
                                capture_output=True, text=True).stdout.splitlines()
        files = {line.split()[-1].removeprefix("./") for line in listed if not line.startswith("d")}
        self.assertEqual(files, FILES)
        self.assertEqual(self.field("Package"), "quillet")
        self.assertEqual(self.field("Version"), "2.1.0")
        depends = [alternative.split()[0] for entry in self.field("Depends").split(",")
                   for alternative in entry.split("|")]
        for package in NEEDED:
            self.assertIn(package, depends)
        self.assertNotIn("libwebkit2gtk-4.1-dev", depends)

    def test_each_icon_is_drawn_at_the_size_its_folder_names(self):
        for size, path in ICONS.items():
            with self.subTest(size=size):
                header = (self.root / path).read_bytes()[:24]
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", header[16:24]), (size, size))

    def test_debians_own_checks_find_no_error(self):
        checked = subprocess.run(["lintian", "--tag-display-limit", "0", str(self.deb)],
                                 capture_output=True, text=True)
        errors = [line for line in checked.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], checked.stdout)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_the_installed_program_starts_and_registers_its_own_path(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.root / ENTRY, encoding="utf-8")
        section = entry["Desktop Entry"]
        self.assertEqual(section["Exec"], "quillet")
        self.assertEqual(section["Icon"], "com.quillet.app")

        program = self.root / "usr" / "bin" / "quillet"
        desktop = QuilletDesktop()
        self.addCleanup(desktop.close)
        desktop.program = program
        desktop.start_program()
        desktop.wait_for_log(SET_UP_DONE)
        tray = desktop.tray()
        window = desktop.show_main_window()
        # The desktop ties the running window to its entry by the window's class.
        wm_class = desktop.window_property(window, "WM_CLASS")
        self.assertIn(f'"{section["StartupWMClass"]}"', wm_class)

        tray.click("开机自启")
        wait_for(desktop.autostart_entry.exists, "the autostart entry")
        entry_text = desktop.autostart_entry.read_text()
        self.assertIn(f'Exec="{program}" --autostart\n', entry_text)
        self.assertIn(f"TryExec={program}\n", entry_text)
        tray.click("退出", ends_program=True)

        # A session reads the entry while the program is there, and skips it once the package
        # is removed, instead of failing to start it at every login.
        self.assertTrue(session_starts(desktop.autostart_entry))
        removed = program.with_name("quillet.removed")
        program.rename(removed)
        self.addCleanup(removed.rename, program)
        self.assertFalse(session_starts(desktop.autostart_entry))


if __name__ == "__main__":
    unittest.main(verbosity=2)
