"""One user's desktop with Quillet in it, for the whole-program tests.

A harness session (private Xvfb and session bus), the fake status-notifier watcher, a temporary
home with XDG_DATA_HOME and XDG_CONFIG_HOME inside it, and the real program: started directly or
by WebKitWebDriver so that the test drives its real page. Everything ends with the session.
"""
from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Optional

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))

from harness import HarnessError, Session, build_dir, wait_for  # noqa: E402
from status_notifier import TrayItem, start_watcher  # noqa: E402
from webdriver import WebDriver  # noqa: E402

PROGRAM = build_dir() / "src" / "lib" / "quillet"
ARTIFACTS = build_dir() / "e2e-artifacts"
# The same target application as the expansion tests', built with them.
TEXT_TARGET = build_dir() / "tests" / "e2e" / "expansion" / "target_window"
CAPTURE_SCREEN = Path(__file__).with_name("capture_screen.py")
CLOSE_WINDOW = Path(__file__).with_name("close_window.py")
TITLE = "Quillet"
# The last line of a start's setup: the program is in the tray and its window exists.
SET_UP_DONE = "🪟 最小化按钮已彻底移除"
TARGET_TITLE = "Quillet test target"


class QuilletDesktop:
    def __init__(self, watcher_options: Optional[tuple[str, ...]] = ()):
        """watcher_options: the fake watcher's options; None starts the desktop without one."""
        self.watcher_options = watcher_options
        self.session = Session(bus=True)
        self.session.__enter__()
        try:
            self._prepare()
        except BaseException:
            self.session.close()
            raise
        self.driver: Optional[WebDriver] = None
        # The program that start_program starts: this build's, or an installed one.
        self.program = PROGRAM
        self._tray: Optional[TrayItem] = None
        self._program_runs = 0

    def _prepare(self):
        root = self.session.tmp
        self.home = root / "home"
        runtime = root / "runtime"
        self.home.mkdir()
        runtime.mkdir(mode=0o700)
        self.session.env.update({
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(runtime),
            "LANG": "C.UTF-8",
        })
        self.session.env.pop("QUILLET_ALLOW_AUTOMATION", None)
        # The desktop's settings in a file of the home. The file choosers open on the working
        # folder (the home) rather than on the recent files, where Return ignores a typed path.
        self.session.env["GSETTINGS_BACKEND"] = "keyfile"
        settings = self.home / ".config" / "glib-2.0" / "settings" / "keyfile"
        settings.parent.mkdir(parents=True)
        settings.write_text("[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n")
        self.watcher = (start_watcher(self.session, *self.watcher_options)
                        if self.watcher_options is not None else None)

    def replace_watcher(self, *options: str) -> None:
        """The desktop's tray (re)starting: its watcher leaves the bus and a new one comes."""
        if self.watcher:
            self.session.end(self.watcher)
        if self._tray:
            self._tray.close()
            self._tray = None
        self.watcher = start_watcher(self.session, *options)

    def close(self):
        if self.driver:
            self.driver.close()
        if self._tray:
            self._tray.close()
        self.session.close()

    # -- files of the user -------------------------------------------------------------------

    @property
    def data_dir(self) -> Path:
        return self.home / ".local" / "share" / "com.quillet.app"

    @property
    def snippets_file(self) -> Path:
        return self.data_dir / "snippets.json"

    @property
    def log_file(self) -> Path:
        return self.data_dir / "logs" / "Quillet.log"

    def store_snippets(self, snippets: list[dict]) -> None:
        """Writes snippets.json as the program writes it (pretty, two-space indented)."""
        self.data_dir.mkdir(parents=True, exist_ok=True)
        self.snippets_file.write_text(json.dumps(snippets, ensure_ascii=False, indent=2),
                                      encoding="utf-8")

    def stored_snippets(self) -> list[dict]:
        return json.loads(self.snippets_file.read_text(encoding="utf-8"))

    def stored_content(self, trigger: str) -> Optional[str]:
        """The stored content of the snippet with that trigger; none while there is none, or while
        the file cannot be read."""
        try:
            snippets = self.stored_snippets()
        except (OSError, ValueError):
            return None
        return next((s["content"] for s in snippets if s["trigger"] == trigger), None)

    @property
    def autostart_entry(self) -> Path:
        return self.home / ".config" / "autostart" / "Quillet.desktop"

    def log_text(self) -> str:
        try:
            return self.log_file.read_text(encoding="utf-8", errors="replace")
        except FileNotFoundError:
            return ""

    def wait_for_log(self, text: str, count: int = 1, timeout: float = 20.0) -> str:
        try:
            return wait_for(
                lambda: self.log_text() if self.log_text().count(text) >= count else None,
                f"{count}× the log line {text!r}", timeout)
        except HarnessError as error:
            raise HarnessError(f"{error}\n{self.program_output()}") from None

    # -- the program -------------------------------------------------------------------------

    def start_program(self, *arguments: str):
        """The program started directly, as the desktop starts it; its output goes to files
        of the session that a failing wait shows."""
        self._program_runs += 1
        outputs = [open(self.session.tmp / f"program-{self._program_runs}.{kind}", "wb")
                   for kind in ("out", "err")]
        try:
            return self.session.start([self.program, *arguments], stdout=outputs[0],
                                      stderr=outputs[1], cwd=self.home)
        finally:
            for output in outputs:
                output.close()

    def program_output(self) -> str:
        return "\n".join(f"--- {path.name}\n{path.read_text(errors='replace')[-3000:]}"
                         for path in sorted(self.session.tmp.glob("program-*.*")))

    def start_with_webdriver(self) -> WebDriver:
        """The program launched by WebKitWebDriver, set up and in the tray."""
        self.driver = WebDriver(self.session, str(self.program),
                                env={"QUILLET_ALLOW_AUTOMATION": "1"}, cwd=self.home)
        self.wait_for_log(SET_UP_DONE)
        return self.driver

    def open_page(self) -> WebDriver:
        """The program started by WebDriver, its window shown from the tray, its page loaded."""
        driver = self.start_with_webdriver()
        self.show_main_window()
        driver.wait_until("return document.readyState === 'complete'", "the page to load")
        return driver

    def tray(self) -> TrayItem:
        if self._tray is None:
            try:
                self._tray = TrayItem(self.session.env["DBUS_SESSION_BUS_ADDRESS"])
            except HarnessError as error:
                # Tells a watcher that ended from a program that never registered.
                watcher = ("missing" if self.watcher is None
                           else "running" if self.watcher.running()
                           else f"ended with {self.watcher.popen.returncode}")
                raise HarnessError(f"{error}; the watcher is {watcher}\n"
                                   f"{self.program_output()}") from None
        return self._tray

    # -- windows -----------------------------------------------------------------------------

    def window_info(self, window: str) -> dict:
        out = self.session.run(["xwininfo", "-id", window]).stdout.decode()
        values = {}
        for line in out.splitlines():
            key, colon, value = line.strip().partition(":")
            if colon:
                values[key.strip()] = value.strip()
        return values

    def main_window(self) -> str:
        """The program's top-level window named "Quillet", mapped or not (GTK makes small
        helper windows of the same name)."""
        def find():
            found = self.session.run(["xdotool", "search", "--name", f"^{TITLE}$"],
                                     check=False).stdout.decode().split()
            for window in found:
                if int(self.window_info(window).get("Width", "0")) >= 100:
                    return window
            return None
        return wait_for(find, "the program's main window")

    def window_property(self, window: str, name: str) -> str:
        return self.session.run(["xprop", "-id", window, name]).stdout.decode()

    def send_close_request(self, window: str) -> None:
        """What a window manager's close box does (this xdotool has no windowclose)."""
        self.session.run([sys.executable, str(CLOSE_WINDOW), window])

    def is_mapped(self, window: str) -> bool:
        return self.window_info(window).get("Map State") == "IsViewable"

    def show_main_window(self) -> str:
        window = self.main_window()
        self.tray().click("主界面")
        wait_for(lambda: self.is_mapped(window), "the main window to be shown")
        return window

    def chooser(self, title: Optional[str]) -> Optional[str]:
        """The program's shown chooser dialog with that title. None: one without a title of its
        own, which the toolkit names after the program on the screen."""
        found = self.session.run(["xdotool", "search", "--onlyvisible", "--classname", "quillet"],
                                 check=False).stdout.decode().split()
        names = {title} if title else {"", "quillet"}
        for window in found:
            kind = self.session.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], check=False)
            if b"_NET_WM_WINDOW_TYPE_DIALOG" not in kind.stdout:
                continue
            name = self.session.run(["xprop", "-id", window, "_NET_WM_NAME"],
                                    check=False).stdout.decode()
            shown = name.split(" = ", 1)[1].strip().strip('"') if " = " in name else ""
            if shown in names:
                return window
        return None

    def wait_for_chooser(self, title: Optional[str], timeout: float = 20.0) -> str:
        return wait_for(lambda: self.chooser(title), f"the chooser {title!r}", timeout)

    def wait_for_chooser_to_close(self, title: Optional[str], timeout: float = 20.0) -> None:
        wait_for(lambda: self.chooser(title) is None, f"the chooser {title!r} to close", timeout)

    def answer_file_chooser(self, title: Optional[str], path: Path,
                            timeout: float = 20.0) -> None:
        """Picks a path in the program's GTK file chooser as a user would: the location field
        (Ctrl+L), the path pasted into it, Return. Pasted, not typed: the field's completion
        rewrites a path typed key by key. Return waits until the chooser has fetched the text.
        The import's chooser has no title (None)."""
        chooser = self.wait_for_chooser(title, timeout)
        paster = ClipboardText(self.session, str(path))
        try:
            self.session.focus(chooser)
            self.session.key("ctrl+l")
            self.session.key("ctrl+v")
            paster.wait_until_fetched()
            self.session.key("Return")
            self.wait_for_chooser_to_close(title, timeout)
        except HarnessError as error:
            picture = self.capture("chooser-left-open.png")
            raise HarnessError(f"{error} (the screen: {picture})") from None
        finally:
            self.session.end(paster.child)

    def capture(self, name: str, window: Optional[str] = None) -> Path:
        """A PNG of the screen or of one window, kept in the build folder for review."""
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        path = ARTIFACTS / name
        self.session.run([sys.executable, str(CAPTURE_SCREEN), str(path),
                          *([window] if window else [])])
        return path

    # -- the text target ---------------------------------------------------------------------

    def open_text_target(self) -> "TextTarget":
        return TextTarget(self)


class ClipboardText:
    """The CLIPBOARD owned by xclip with a text, telling when a client has fetched it (xclip's
    verbose output counts the transfers it has served)."""

    def __init__(self, session, text: str):
        self.child = session.start(["xclip", "-selection", "clipboard", "-i", "-verbose"],
                                   stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        self.child.popen.stdin.write(text.encode())
        self.child.popen.stdin.close()
        self.child.popen.stdin = None
        self._output = b""
        os.set_blocking(self.child.popen.stderr.fileno(), False)
        self._wait_for_request(1, "xclip to own the clipboard")

    def _wait_for_request(self, number: int, what: str) -> None:
        line = f"Waiting for selection request number {number}\n".encode()

        def seen():
            chunk = self.child.popen.stderr.read()
            if chunk:
                self._output += chunk
            return line in self._output
        wait_for(seen, what)

    def wait_until_fetched(self) -> None:
        self._wait_for_request(2, "the text to be fetched from the clipboard")


class TextTarget:
    """Another application's text field, whose text the test reads from a file."""

    def __init__(self, desktop: QuilletDesktop):
        self.session = desktop.session
        self.output = self.session.tmp / "target.txt"
        self.child = self.session.start([TEXT_TARGET, self.output])
        self.window = self.session.wait_for_window(f"^{TARGET_TITLE}$")
        # It writes its empty text once its window is up.
        wait_for(lambda: self.text() == "", "the text target to be ready")

    def text(self) -> Optional[str]:
        try:
            return self.output.read_text(encoding="utf-8")
        except FileNotFoundError:
            return None

    def type(self, text: str, *keys: str) -> None:
        """Focuses the field and types the text, then the named keys (xdotool key names)."""
        self.session.focus(self.window)
        if text:
            self.session.type_text(text)
        if keys:
            self.session.key(*keys)

    def wait_for_text(self, expected: str, what: str, timeout: float = 15.0) -> None:
        try:
            wait_for(lambda: self.text() == expected, what, timeout)
        except HarnessError as error:
            raise HarnessError(f"{error}; the field holds {self.text()!r}") from None


def letter_trigger(number: int) -> str:
    """A trigger of letters only, another for every number: q, then the number in base 26."""
    word = ""
    while True:
        number, digit = divmod(number, 26)
        word = chr(97 + digit) + word
        if number == 0:
            return "q" + word


def stored_snippet(number: int, trigger: str, content: str, tag: str = "") -> dict:
    """A snippet record as snippets.json holds it; a higher number is a newer snippet."""
    seconds = str(1_700_000_000 + number)
    return {"id": f"{seconds}000-{number:04d}", "trigger": trigger, "content": content,
            "tag": tag, "created_at": seconds, "updated_at": seconds}


def template_csv(rows: list[tuple[str, str, str]]) -> bytes:
    """The template CSV as the program writes it: byte-order mark, header, one line per row,
    a field quoted only when it holds a comma, a quote or a line break."""
    def field(text: str) -> str:
        if any(c in text for c in ',"\r\n'):
            return '"' + text.replace('"', '""') + '"'
        return text
    lines = [("触发词", "描述", "内容"), *rows]
    return b"\xef\xbb\xbf" + "".join(",".join(map(field, row)) + "\n"
                                     for row in lines).encode("utf-8")
