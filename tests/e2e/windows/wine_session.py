"""A private Wine prefix on a private X server, for the Windows program's end-to-end tests.

    with WineSession() as s:
        program = s.start_windows(["Z:/path/quillet.exe"])   # or a Linux path
        s.roaming_folder / "com.quillet.app" / "snippets.json"

The prefix is made afresh (wineboot) inside the session's temporary folder, and every Wine
process of it is ended with the session. Keys typed with xdotool into a Wine window reach the
low-level hooks of the prefix's processes; the prefix's notification area is the small
"Wine System Tray" window of its explorer.
"""

from __future__ import annotations

import os
import pwd
import re
import subprocess
import sys
from pathlib import Path, PureWindowsPath
from typing import Iterable, Optional

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))

from harness import Child, HarnessError, Session, wait_for  # noqa: E402

# The first start of a prefix makes its registry and folders; on a loaded 2-core machine that
# took up to a minute.
BOOT_TIMEOUT = 180.0

RUN_KEY = r"Software\Microsoft\Windows\CurrentVersion\Run"
# The listener thread's first line: the program is set up.
LISTENING = "🔑 键盘监听线程已启动，等待事件..."


class WineSession(Session):
    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self.prefix = self.tmp / "wine"
        self.env.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        # No Mono or Gecko install prompts, and no shortcut of the prefix copied
                        # into the Linux desktop's own menus.
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
        user = pwd.getpwuid(os.getuid()).pw_name
        self.profile = self.prefix / "drive_c" / "users" / user
        self.roaming_folder = self.profile / "AppData" / "Roaming"
        self.local_folder = self.profile / "AppData" / "Local"

    def __enter__(self) -> "WineSession":
        super().__enter__()
        try:
            self.run(["wineboot", "-i"], timeout=BOOT_TIMEOUT)
        except BaseException:
            self.close()
            raise
        return self

    def close(self) -> None:
        # Every process of the prefix is the session's own; the server ends them.
        if self.prefix.exists():
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
        super().close()

    # -- processes ---------------------------------------------------------------------------

    def start_windows(self, argv: Iterable[str], **kwargs) -> Child:
        """Starts a Windows program of the prefix; its exit code is the program's."""
        return self.start(["wine", *[str(a) for a in argv]], **kwargs)

    @property
    def quillet_log(self) -> Path:
        return self.local_folder / "com.quillet.app" / "logs" / "Quillet.log"

    def quillet_log_text(self) -> str:
        try:
            return self.quillet_log.read_text(encoding="utf-8")
        except FileNotFoundError:
            return ""

    def start_quillet(self, program: Path, **kwargs) -> Child:
        """Starts quillet.exe and waits until it is set up: a listening line in what its log
        gained, or in the whole log when the start began it afresh."""
        before = self.quillet_log_text()

        def listening() -> bool:
            text = self.quillet_log_text()
            return LISTENING in (text[len(before):] if text.startswith(before) else text)
        child = self.start_windows([program], **kwargs)
        wait_for(listening, "quillet.exe to listen", timeout=60)
        return child

    def wait_for_server_end(self, timeout: float = 60.0) -> None:
        """Waits until the prefix's last process has ended and the server has saved the registry."""
        self.run(["wineserver", "-w"], timeout=timeout)

    @staticmethod
    def windows_path(path: Path) -> str:
        """The prefix's name of a Linux path (drive Z: is the Linux root)."""
        return str(PureWindowsPath("Z:/", *Path(path).resolve().parts[1:]))

    # -- the browser ---------------------------------------------------------------------------

    def record_browser_addresses(self) -> Path:
        """Makes the prefix's default browser a recorder that appends each address it is handed
        to a file, a line each; gives that file. Wine hands a URL given to ShellExecuteW to the
        programs listed under WineBrowser "Browsers", so nothing reaches a real browser."""
        addresses = self.tmp / "browser-addresses.txt"
        recorder = self.tmp / "record-address"
        recorder.write_text(f'#!/bin/sh\necho "$1" >> "{addresses}"\n')
        recorder.chmod(0o755)
        self.run(["wine", "reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers",
                  "/d", str(recorder), "/f"], timeout=60)
        return addresses

    # -- registry ----------------------------------------------------------------------------

    def registry_values(self, key: str) -> dict[str, tuple[str, str]]:
        """name: (type, data) of each value of a key of HKEY_CURRENT_USER as reg.exe shows it;
        empty when the key is missing."""
        result = self.run(["wine", "reg", "query", f"HKCU\\{key}"], check=False, timeout=60)
        values = {}
        for line in result.stdout.decode(errors="replace").splitlines():
            fields = line.strip().split(None, 2)
            if len(fields) >= 2 and fields[1].startswith("REG_"):
                values[fields[0]] = (fields[1], fields[2] if len(fields) > 2 else "")
        return values

    def registry_value(self, key: str, name: str) -> Optional[tuple[str, str]]:
        """(type, data) of a value of HKEY_CURRENT_USER as reg.exe shows it, or None."""
        return self.registry_values(key).get(name)

    def saved_user_value(self, key: str, name: str) -> Optional[str]:
        """A text value of the user's registry as the server saved it in user.reg, or None."""
        text = (self.prefix / "user.reg").read_text(encoding="utf-8", errors="replace")
        header = "[" + key.replace("\\", "\\\\") + "]"
        section = None
        for line in text.splitlines():
            if line.startswith("["):
                section = line.split("]")[0] + "]"
                continue
            if section and section.lower() == header.lower() and line.startswith(f'"{name}"='):
                value = line.split("=", 1)[1]
                match = re.fullmatch(r'"(.*)"', value)
                if not match:
                    raise HarnessError(f"{name} in user.reg is not text: {value}")
                return re.sub(r"\\(.)", r"\1", match.group(1))
        return None

    # -- the notification area ---------------------------------------------------------------

    def visible_windows_of(self, program: str) -> list[str]:
        result = self.run(["xdotool", "search", "--onlyvisible", "--class", program], check=False)
        return result.stdout.decode().split()

    def geometry(self, window: str) -> tuple[int, int, int, int]:
        """x, y, width, height of a window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def open_tray_menu(self, program: str, button: int = 3) -> tuple[int, int, int, int]:
        """Clicks the program's icon, the only one in the tray; gives the menu's geometry."""
        tray = self.wait_for_window("Wine System Tray")
        before = set(self.visible_windows_of(program))
        self.xdotool("mousemove", "--window", tray, "10", "10", "click", str(button))
        menu = wait_for(lambda: next(iter(set(self.visible_windows_of(program)) - before), None),
                        f"the tray menu of {program}")
        return self.geometry(menu)

    def choose_tray_item(self, program: str, position: int, count: int, button: int = 3) -> None:
        """Opens the tray menu and clicks its item at `position` (1 on top) of `count`."""
        x, y, width, height = self.open_tray_menu(program, button)
        item_height = height / count
        self.xdotool("mousemove", str(x + width // 2), str(int(y + item_height * (position - 0.5))),
                     "click", "1")
        wait_for(lambda: not self.visible_windows_of(program), "the tray menu to close")
