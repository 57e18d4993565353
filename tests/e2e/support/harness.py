"""Shared pieces of Quillet's end-to-end tests.

A private X server (`Xvfb -displayfd` with a fresh cookie, never a fixed display number), an
optional private session bus, child processes that are always ended by their ids, xdotool
helpers and waits with deadlines. Use it as a context manager so that everything it started ends
with the test, also when the test fails:

    with Session(bus=False) as s:
        target = s.start(["./target", "out.txt"])
        wid = s.wait_for_window("Quillet test target")
        s.xdotool("windowfocus", "--sync", wid)
"""

from __future__ import annotations

import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Callable, Iterable, Optional, TypeVar

T = TypeVar("T")

DEFAULT_TIMEOUT = 15.0


class HarnessError(AssertionError):
    """A wait ran out of time or a helper process misbehaved."""


def wait_for(probe: Callable[[], Optional[T]], what: str, timeout: float = DEFAULT_TIMEOUT,
             interval: float = 0.05) -> T:
    """Calls probe until it returns something truthy; fails with `what` at the deadline."""
    deadline = time.monotonic() + timeout
    last_error: Optional[BaseException] = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except (OSError, subprocess.SubprocessError) as error:
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise HarnessError(f"timed out after {timeout:.1f}s waiting for {what}{detail}")
        time.sleep(interval)


def build_dir() -> Path:
    """The CMake build folder that ctest passes in QUILLET_BUILD_DIR."""
    value = os.environ.get("QUILLET_BUILD_DIR")
    if not value:
        raise HarnessError("QUILLET_BUILD_DIR is not set; run the test through ctest")
    return Path(value)


class Child:
    """A process the session started: its own process group, so ending it ends its children."""

    def __init__(self, argv: list[str], popen: subprocess.Popen):
        self.argv = argv
        self.popen = popen
        self.pid = popen.pid

    def running(self) -> bool:
        return self.popen.poll() is None

    def end(self, grace: float = 3.0) -> Optional[int]:
        """Asks the process to end (SIGTERM), then forces it (SIGKILL); returns its exit code."""
        if self.popen.poll() is None:
            self._signal(signal.SIGTERM)
            try:
                self.popen.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                self._signal(signal.SIGKILL)
                self.popen.wait(timeout=grace)
        else:
            # The leader is gone; its group may still hold helpers it started.
            self._signal(signal.SIGKILL)
        for stream in (self.popen.stdin, self.popen.stdout, self.popen.stderr):
            if stream:
                stream.close()
        return self.popen.returncode

    def _signal(self, sig: int) -> None:
        try:
            os.killpg(self.pid, sig)
        except ProcessLookupError:
            pass


class Session:
    """A private X server and, optionally, a private session bus for one test."""

    def __init__(self, bus: bool = False, screen: str = "1280x800x24",
                 server_args: Iterable[str] = ()):
        self.want_bus = bus
        self.screen = screen
        self.server_args = list(server_args)
        self.children: list[Child] = []
        self.tmp = Path(tempfile.mkdtemp(prefix="quillet-e2e-"))
        self.env = dict(os.environ)
        self.display = ""
        self._xvfb: Optional[Child] = None
        self._bus: Optional[Child] = None

    # -- lifecycle ---------------------------------------------------------------------------

    def __enter__(self) -> "Session":
        try:
            self._start_x_server()
            if self.want_bus:
                self._start_session_bus()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def close(self) -> None:
        """Ends every process the session started, newest first, then the bus and the server."""
        for child in reversed(self.children):
            child.end()
        self.children.clear()
        for child in (self._bus, self._xvfb):
            if child:
                child.end()
        self._bus = self._xvfb = None
        shutil.rmtree(self.tmp, ignore_errors=True)

    def end_x_server(self) -> None:
        """The X server goes away under the running clients (a crash, a logout)."""
        if self._xvfb:
            self._xvfb.end()
            self._xvfb = None

    def _start_x_server(self) -> None:
        auth = self.tmp / "Xauthority"
        cookie = secrets.token_hex(16)
        # Xvfb loads every cookie of its -auth file; the client entry is added once the
        # display number is known.
        self._xauth(auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie)
        read_end, write_end = os.pipe()
        try:
            argv = ["Xvfb", "-displayfd", str(write_end), "-auth", str(auth), "-nolisten", "tcp",
                    "-screen", "0", self.screen, "-noreset", *self.server_args]
            popen = subprocess.Popen(argv, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     start_new_session=True)
            self._xvfb = Child(argv, popen)
            os.close(write_end)
            write_end = -1
            number = self._read_display_number(read_end)
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        self._xauth(auth, "add", f":{number}", "MIT-MAGIC-COOKIE-1", cookie)
        self.display = f":{number}"
        self.env.update(DISPLAY=self.display, XAUTHORITY=str(auth), NO_AT_BRIDGE="1",
                        GDK_BACKEND="x11")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("GTK_USE_PORTAL", None)
        wait_for(lambda: subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0,
                 "the X server to accept connections")

    def _read_display_number(self, fd: int) -> str:
        data = b""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        os.set_blocking(fd, False)
        while not data.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise HarnessError("Xvfb did not report its display number")
            if self._xvfb and not self._xvfb.running():
                err = self._xvfb.popen.stderr.read().decode(errors="replace")
                raise HarnessError(f"Xvfb ended at start: {err}")
            try:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise HarnessError("Xvfb closed its display pipe")
                data += chunk
            except BlockingIOError:
                time.sleep(0.01)
        return data.decode().strip()

    @staticmethod
    def _xauth(auth: Path, *args: str) -> None:
        subprocess.run(["xauth", "-q", "-f", str(auth), *args], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _start_session_bus(self) -> None:
        argv = ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"]
        popen = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, env=self.env, start_new_session=True)
        self._bus = Child(argv, popen)
        address = popen.stdout.readline().decode().strip()
        if not address:
            raise HarnessError("dbus-daemon did not print its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    # -- processes ---------------------------------------------------------------------------

    def start(self, argv: Iterable[str], env: Optional[dict] = None, stdin=subprocess.DEVNULL,
              stdout=None, stderr=None, cwd: Optional[Path] = None) -> Child:
        """Starts a child in the session's environment (plus `env`); it ends with the session."""
        argv = [str(a) for a in argv]
        full_env = dict(self.env)
        full_env.update(env or {})
        popen = subprocess.Popen(argv, env=full_env, stdin=stdin, stdout=stdout, stderr=stderr,
                                 cwd=cwd, start_new_session=True)
        child = Child(argv, popen)
        self.children.append(child)
        return child

    def end(self, child: Child) -> Optional[int]:
        """Ends one child now."""
        code = child.end()
        if child in self.children:
            self.children.remove(child)
        return code

    def run(self, argv: Iterable[str], input: Optional[bytes] = None, timeout: float = 10.0,
            check: bool = True) -> subprocess.CompletedProcess:
        """Runs a short command to its end in the session's environment; returns its output."""
        argv = [str(a) for a in argv]
        popen = subprocess.Popen(argv, env=self.env, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 start_new_session=True)
        child = Child(argv, popen)
        try:
            out, err = popen.communicate(input=input, timeout=timeout)
        except subprocess.TimeoutExpired:
            child.end()
            raise HarnessError(f"{argv} did not finish within {timeout}s")
        # A command may leave helpers behind in its group (xclip forks one to serve).
        child.end()
        result = subprocess.CompletedProcess(argv, popen.returncode, out, err)
        if check and result.returncode != 0:
            raise HarnessError(f"{argv} failed ({result.returncode}): {err.decode(errors='replace')}")
        return result

    # -- X helpers ---------------------------------------------------------------------------

    def xdotool(self, *args: str) -> str:
        return self.run(["xdotool", *args]).stdout.decode().strip()

    def find_window(self, name: str) -> Optional[str]:
        result = self.run(["xdotool", "search", "--onlyvisible", "--name", name], check=False)
        ids = result.stdout.decode().split()
        return ids[0] if ids else None

    def wait_for_window(self, name: str, timeout: float = DEFAULT_TIMEOUT) -> str:
        return wait_for(lambda: self.find_window(name), f"a window named {name!r}", timeout)

    def focus(self, window: str) -> None:
        """Gives the window the keyboard focus (no window manager runs under Xvfb)."""
        self.xdotool("windowfocus", "--sync", window)

    def type_text(self, text: str, delay_ms: int = 20) -> None:
        self.xdotool("type", "--delay", str(delay_ms), "--", text)

    def key(self, *names: str, delay_ms: int = 20) -> None:
        self.xdotool("key", "--delay", str(delay_ms), *names)

    # -- clipboard through xclip -------------------------------------------------------------

    def clipboard(self, target: str = "UTF8_STRING") -> Optional[bytes]:
        """What the CLIPBOARD owner serves for the target; None when nobody serves it."""
        result = self.run(["xclip", "-selection", "clipboard", "-o", "-t", target], check=False)
        return result.stdout if result.returncode == 0 else None

    def own_clipboard(self, data: bytes, target: str = "UTF8_STRING") -> Child:
        """Starts an xclip that owns the CLIPBOARD with the data until it is ended or loses it."""
        child = self.start(["xclip", "-selection", "clipboard", "-i", "-quiet", "-t", target],
                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        child.popen.stdin.write(data)
        child.popen.stdin.close()
        child.popen.stdin = None
        wait_for(lambda: self.clipboard(target) == data, "xclip to own the clipboard")
        return child


def write_file(path: Path, text: str) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


def log(*parts: object) -> None:
    print(*parts, file=sys.stderr, flush=True)
