"""What the Windows end-to-end tests share: quillet.exe's log and the small Win32 target.

    log = ProgramLog(session.local_folder / "com.quillet.app" / "logs" / "Quillet.log")
    target = TargetField(session, build_dir)
    target.clear()
    target.type_and_wait_for_run(log, "qk", "Tab")
    target.expect("Quick brown 狐狸")

The target (edit_target.exe) is a window with one Edit control that writes its text to a file
at every change: keys typed with xdotool into it reach quillet.exe's low-level hook, and its file
shows what the expansion erased and pasted.
"""

from __future__ import annotations

from pathlib import Path

from harness import HarnessError, wait_for
from wine_session import LISTENING  # noqa: F401  (the tests take it from here)

RUN_DONE = "[DEBUG] 替换完成"


class ProgramLog:
    """quillet.exe's log lines in a file (its log, or its standard output), read anew at every
    look."""

    def __init__(self, path: Path):
        self.path = path

    def text(self) -> str:
        try:
            return self.path.read_text(encoding="utf-8")
        except FileNotFoundError:
            return ""

    def count(self, line: str) -> int:
        return self.text().count(line)

    def wait_for_more(self, line: str, before: int, what: str, timeout: float = 60.0) -> None:
        """Waits until the line stands in the log more often than `before` times."""
        wait_for(lambda: self.count(line) > before, what, timeout=timeout)


class TargetField:
    """edit_target.exe running in the session's prefix, its text in a file of the session."""

    def __init__(self, session, build_dir: Path):
        self.session = session
        self.text_file = session.tmp / "target.txt"
        self.child = session.start_windows([
            build_dir / "tests" / "e2e" / "windows" / "edit_target.exe",
            session.windows_path(self.text_file)])
        self.window = session.wait_for_window("Quillet test target", timeout=60)
        wait_for(self.text_file.exists, "the target to write its empty text")

    def clear(self) -> None:
        # A click makes the target Wine's foreground window; Escape empties its field.
        self.session.xdotool("mousemove", "--window", self.window, "60", "60", "click", "1")
        self.session.key("Escape")
        wait_for(lambda: self.text_file.read_bytes() == b"", "the target to empty itself")

    def expect(self, text: str) -> None:
        wanted = text.encode()
        try:
            wait_for(lambda: self.text_file.read_bytes() == wanted, f"the target to hold {text!r}")
        except HarnessError:
            raise AssertionError(
                f"the target holds {self.text_file.read_bytes()!r}, not {wanted!r}") from None

    def type_and_wait_for_run(self, log: ProgramLog, text: str, trigger_key: str) -> None:
        before = log.count(RUN_DONE)
        self.session.type_text(text, delay_ms=40)
        self.session.key(trigger_key)
        log.wait_for_more(RUN_DONE, before, "the expansion run to end", timeout=15)
