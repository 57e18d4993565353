"""What the shell's end-to-end tests share: a private desktop (Xvfb, session bus, fake tray
watcher, temporary home), the real program started in it, its tray over D-Bus, its windows
through xdotool, and a small W3C WebDriver client for its page.

Every process started here is recorded and ended by its id when the desktop closes.
"""
import contextlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

BUILD = Path(os.environ.get("QUILLET_BUILD_DIR", Path(__file__).resolve().parents[3] / "build"))
PROGRAM = BUILD / "src" / "lib" / "quillet"
SESSION_MARK = "QUILLET_E2E_SESSION_BUS"
ARTIFACTS = BUILD / "e2e-artifacts"


def run_in_own_session_bus():
    """Re-runs this script under dbus-run-session once, so the test has a bus of its own."""
    if os.environ.get(SESSION_MARK) == "1":
        return
    env = dict(os.environ, **{SESSION_MARK: "1", "NO_AT_BRIDGE": "1"})
    env.pop("GTK_USE_PORTAL", None)
    completed = subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv, env=env)
    sys.exit(completed.returncode)


def wait_for(predicate, timeout=15.0, step=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(step)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def child_pids(pid):
    """Direct children of a process, from /proc."""
    children = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        with contextlib.suppress(OSError):
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                children.append(int(entry.name))
    return children


class Desktop:
    """A private X server, tray watcher and home folder; the program runs inside it."""

    def __init__(self, name):
        self.root = Path(tempfile.mkdtemp(prefix=f"qe2e-{name[:12]}-"))
        self.home = self.root / "home"
        self.runtime = self.root / "run"
        self.home.mkdir()
        self.runtime.mkdir(mode=0o700)
        self.processes = []
        try:
            self._begin()
        except BaseException:
            self.close()
            raise

    def _begin(self):
        self.display = self._start_xvfb()
        self.env = dict(os.environ)
        self.env.pop("GTK_USE_PORTAL", None)
        self.env.update({
            "DISPLAY": self.display,
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
        })
        # A bus of its own, so that services one test's program activated (accessibility) are
        # gone before the next test starts.
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        self.bus_address = bus.stdout.readline().strip()
        if not self.bus_address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.watcher = self.start([sys.executable, str(Path(__file__).with_name("fake_watcher.py"))],
                                  stdout=subprocess.PIPE, text=True)
        if self.watcher.stdout.readline().strip() != "READY":
            raise RuntimeError("the fake status-notifier watcher did not start")
        self.program = None

    # ---- processes -------------------------------------------------------------------------

    def start(self, command, **options):
        options.setdefault("env", self.env)
        process = subprocess.Popen(command, **options)
        self.processes.append(process)
        return process

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        return ":" + number.decode().strip()

    def close(self):
        for process in reversed(self.processes):
            for pid in child_pids(process.pid) if process.poll() is None else []:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGTERM)
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    # ---- the program ------------------------------------------------------------------------

    @property
    def data_folder(self):
        return Path(self.env["XDG_DATA_HOME"]) / "com.quillet.app"

    @property
    def log_file(self):
        return self.data_folder / "logs" / "Quillet.log"

    @property
    def autostart_entry(self):
        return Path(self.env["XDG_CONFIG_HOME"]) / "autostart" / "Quillet.desktop"

    def start_program(self, *arguments):
        """The program; its standard output and error go to files beside the home."""
        number = sum(1 for p in self.root.glob("program-*.out"))
        out = open(self.root / f"program-{number}.out", "w")
        err = open(self.root / f"program-{number}.err", "w")
        process = self.start([str(PROGRAM), *arguments], stdout=out, stderr=err,
                             stdin=subprocess.DEVNULL)
        out.close()
        err.close()
        if self.program is None:
            self.program = process
        return process

    def program_output(self):
        return "\n".join(f"--- {p.name}\n{p.read_text(errors='replace')[-3000:]}"
                         for p in sorted(self.root.glob("program-*.*")))

    def log_text(self):
        with contextlib.suppress(FileNotFoundError):
            return self.log_file.read_text(encoding="utf-8")
        return ""

    def wait_for_log(self, text, timeout=20.0):
        try:
            return wait_for(lambda: text in self.log_text(), timeout, what=f"log line {text!r}")
        except AssertionError as error:
            raise AssertionError(f"{error}\n{self.program_output()}") from None

    # ---- windows ----------------------------------------------------------------------------

    def xdotool(self, *arguments, check=True):
        completed = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                                   text=True, timeout=30)
        if check and completed.returncode != 0:
            raise AssertionError(f"xdotool {arguments}: {completed.stderr}")
        return completed.stdout

    def windows(self, name, only_visible=False):
        arguments = ["search"] + (["--onlyvisible"] if only_visible else []) + ["--name", name]
        return [int(w) for w in self.xdotool(*arguments, check=False).split()]

    def window_geometry(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                             text=True).stdout
        values = {}
        for line in out.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                values[key.strip()] = value.strip()
        return values

    def main_window(self, timeout=15.0):
        """The program's 900×680-ish top-level window titled "Quillet" (GTK also makes helpers)."""
        def find():
            for window in self.windows("^Quillet$"):
                if int(self.window_geometry(window).get("Width", "0")) >= 100:
                    return window
            return None
        return wait_for(find, timeout, what="the main window")

    def is_mapped(self, window):
        return self.window_geometry(window).get("Map State") == "IsViewable"

    def property(self, window, name):
        return subprocess.run(["xprop", "-id", str(window), name], env=self.env,
                              capture_output=True, text=True).stdout

    def send_close_request(self, window):
        """What a window manager's close box does: WM_DELETE_WINDOW through a ClientMessage."""
        script = (
            "import sys\n"
            "import ctypes, ctypes.util\n"
            "x = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))\n"
            "x.XOpenDisplay.restype = ctypes.c_void_p\n"
            "d = x.XOpenDisplay(None)\n"
            "x.XInternAtom.restype = ctypes.c_ulong\n"
            "x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]\n"
            "protocols = x.XInternAtom(d, b'WM_PROTOCOLS', 0)\n"
            "delete = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)\n"
            "class Ev(ctypes.Structure):\n"
            "    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong),\n"
            "                ('send_event', ctypes.c_int), ('display', ctypes.c_void_p),\n"
            "                ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),\n"
            "                ('format', ctypes.c_int), ('data', ctypes.c_long * 5),\n"
            "                ('pad', ctypes.c_long * 12)]\n"
            "e = Ev(); e.type = 33; e.window = int(sys.argv[1]); e.message_type = protocols\n"
            "e.format = 32; e.data[0] = delete\n"
            "x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,\n"
            "                         ctypes.c_long, ctypes.c_void_p]\n"
            "x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))\n"
            "x.XFlush(d)\n")
        subprocess.run([sys.executable, "-c", script, str(window)], env=self.env, check=True)


class Tray:
    """The program's tray icon as a status-notifier host sees it, and its dbusmenu."""

    ITEM = "org.kde.StatusNotifierItem"
    MENU = "com.canonical.dbusmenu"

    def __init__(self, desktop, timeout=20.0):
        import dbus
        import dbus.bus
        self.dbus = dbus
        line = wait_for(lambda: desktop.watcher.stdout.readline(), timeout, what="a tray item")
        _, self.name, self.path = line.split()
        self.bus = dbus.bus.BusConnection(desktop.bus_address)

    def _item(self):
        return self.bus.get_object(self.name, self.path)

    def prop(self, key):
        return self._item().Get(self.ITEM, key, dbus_interface=self.dbus.PROPERTIES_IFACE)

    def title(self):
        return str(self.prop("Title"))

    def _menu(self):
        return self.bus.get_object(self.name, str(self.prop("Menu")))

    def items(self):
        """[(id, label, toggle-type, toggle-state)] of the menu's visible top level."""
        _, layout = self._menu().GetLayout(0, -1, [], dbus_interface=self.MENU)
        items = []
        for child in layout[2]:
            number, properties = int(child[0]), child[1]
            if properties.get("visible", True) is False:
                continue
            items.append((number, str(properties.get("label", "")),
                          str(properties.get("toggle-type", "")),
                          int(properties.get("toggle-state", -1))))
        return items

    def click(self, label):
        for number, item_label, _, _ in self.items():
            if item_label == label:
                try:
                    self._menu().Event(number, "clicked", self.dbus.Int32(0, variant_level=1),
                                       self.dbus.UInt32(int(time.time())),
                                       dbus_interface=self.MENU)
                except self.dbus.exceptions.DBusException as error:
                    # "退出" ends the program before it answers.
                    if "NoReply" not in error.get_dbus_name():
                        raise
                return
        raise AssertionError(f"no tray item {label!r} in {self.items()}")


class WebDriver:
    """A W3C WebDriver session on the real program, launched by WebKitWebDriver."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.port = free_port()
        env = dict(desktop.env, QUILLET_ALLOW_AUTOMATION="1")
        # The program's own output comes through the driver's.
        output = open(desktop.root / "program-webdriver.out", "w")
        self.driver = desktop.start(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                    stdout=output, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL)
        output.close()
        wait_for(self._driver_up, 20, what="WebKitWebDriver")
        answer = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": str(PROGRAM), "args": []}}}}, timeout=60)
        self.session = answer["sessionId"]
        # The program is the driver's child; it is ended with the desktop.
        self.program_pid = wait_for(lambda: child_pids(self.driver.pid), 10, what="the program")[0]

    def _driver_up(self):
        with contextlib.suppress(OSError):
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/status", timeout=1):
                return True
        return False

    def _call(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data,
                                         method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise AssertionError(f"WebDriver {method} {path}: {error.read().decode()}\n"
                                 f"{self.desktop.program_output()}") from None
        except TimeoutError:
            raise AssertionError(f"WebDriver {method} {path}: no answer\n"
                                 f"{self.desktop.program_output()}") from None

    def call(self, method, path, body=None, timeout=30):
        return self._call(method, f"/session/{self.session}{path}", body, timeout)

    def script(self, source, *arguments):
        return self.call("POST", "/execute/sync", {"script": source, "args": list(arguments)})

    def async_script(self, source, *arguments):
        return self.call("POST", "/execute/async", {"script": source, "args": list(arguments)},
                         timeout=60)

    def find(self, css):
        found = self.call("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def click(self, element):
        self.call("POST", f"/element/{element}/click", {})

    def type(self, element, text):
        self.call("POST", f"/element/{element}/value", {"text": text})

    def screenshot(self, path):
        import base64
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(base64.b64decode(self.call("GET", "/screenshot")))

    def close(self):
        with contextlib.suppress(Exception):
            self._call("DELETE", f"/session/{self.session}", timeout=10)
