"""A W3C WebDriver client for the real program's page, over plain HTTP.

`WebDriver` starts WebKitWebDriver in a harness session on a free loopback port and opens a
session whose browser is the program itself ("webkitgtk:browserOptions" with its binary): the
driver launches the program with the inspector server set, and the program hands it its own view.
`chromium_webdriver` opens a session of Debian's Chromium instead, for the page that the Windows
program serves on loopback. The driver and everything it launched end with the session's
children (by process group id).

Elements are the W3C element references (plain strings here). Waits poll with a deadline.
"""

from __future__ import annotations

import json
import socket
import time
import urllib.error
import urllib.request
from typing import Any, Optional

from harness import HarnessError, wait_for

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"

STALE = "stale element reference"
STALE_LOOKUP_TRIES = 20

# WebDriver's key codes (W3C "Keys" table).
KEYS = {"Enter": "\ue007", "Tab": "\ue004", "Escape": "\ue00c", "Backspace": "\ue003",
        "ArrowDown": "\ue015", "End": "\ue010", "Control": "\ue009", "Shift": "\ue008"}


class WebDriverError(AssertionError):
    def __init__(self, method: str, path: str, status: int, value: Any):
        self.status = status
        self.error = value.get("error", "") if isinstance(value, dict) else ""
        message = value.get("message", value) if isinstance(value, dict) else value
        super().__init__(f"WebDriver {method} {path}: {status} {self.error}: {message}")


def free_loopback_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebDriver:
    def __init__(self, session, program: Optional[str], env: Optional[dict] = None, cwd=None,
                 start_timeout: float = 60.0, driver: str = "WebKitWebDriver",
                 capabilities: Optional[dict] = None):
        self.port = free_loopback_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.driver = session.start([driver, f"--port={self.port}"], env=env, cwd=cwd)
        wait_for(self._ready, f"{driver} to answer /status", 20.0)
        if capabilities is None:
            capabilities = {"webkitgtk:browserOptions": {"binary": str(program), "args": []}}
        answer = self._request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}},
                               timeout=start_timeout)
        self.session_id = answer["sessionId"]

    def _ready(self) -> bool:
        if not self.driver.running():
            raise HarnessError("the WebDriver server ended at start")
        try:
            return bool(self._request("GET", "/status", timeout=2.0).get("ready"))
        except (OSError, WebDriverError):
            return False

    def _request(self, method: str, path: str, body: Any = None, timeout: float = 30.0) -> Any:
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                payload = json.loads(response.read() or b"{}")
        except urllib.error.HTTPError as error:
            try:
                value = json.loads(error.read() or b"{}").get("value")
            except ValueError:
                value = None
            raise WebDriverError(method, path, error.code, value) from None
        return payload.get("value")

    def command(self, method: str, path: str, body: Any = None, timeout: float = 30.0) -> Any:
        return self._request(method, f"/session/{self.session_id}{path}", body, timeout)

    def close(self) -> None:
        """Ends the WebDriver session (the program, a tray application, keeps running)."""
        try:
            self._request("DELETE", f"/session/{self.session_id}", timeout=10.0)
        except (OSError, WebDriverError):
            pass

    def navigate(self, url: str) -> None:
        self.command("POST", "/url", {"url": url})

    # -- scripts -----------------------------------------------------------------------------

    def execute(self, script: str, *args: Any) -> Any:
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script: str, *args: Any, timeout: float = 30.0) -> Any:
        """Runs the script with a callback as its last argument; answers what it passes to it."""
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)},
                            timeout=timeout + 5)

    def wait_until(self, script: str, what: str, *args: Any, timeout: float = 15.0) -> Any:
        """Polls a script until it gives something truthy; answers that."""
        return wait_for(lambda: self.execute(script, *args), what, timeout)

    # -- elements ----------------------------------------------------------------------------

    def _find(self, using: str, value: str) -> list[str]:
        # The driver matches in the page, then makes a handle per node; a node that a transition
        # removes in between is reported stale. The page moved on, so the lookup is asked again.
        for attempt in range(STALE_LOOKUP_TRIES):
            try:
                found = self.command("POST", "/elements", {"using": using, "value": value})
                return [entry[ELEMENT_KEY] for entry in found]
            except WebDriverError as error:
                if error.error != STALE or attempt + 1 == STALE_LOOKUP_TRIES:
                    raise
                time.sleep(0.05)
        return []

    def find_all(self, css: str) -> list[str]:
        return self._find("css selector", css)

    def find_all_xpath(self, xpath: str) -> list[str]:
        return self._find("xpath", xpath)

    def wait_for_element(self, css: str, timeout: float = 15.0) -> str:
        return wait_for(lambda: next(iter(self.find_all(css)), None), f"an element {css!r}",
                        timeout)

    def button(self, label: str, timeout: float = 15.0) -> str:
        """The displayed button whose text, with its blanks trimmed, is the label."""
        xpath = f"//button[normalize-space(.)='{label.strip()}']"

        def shown():
            for element in self.find_all_xpath(xpath):
                try:
                    if self.command("GET", f"/element/{element}/displayed"):
                        return element
                except WebDriverError as error:
                    if error.error != STALE:
                        raise
            return None
        return wait_for(shown, f"a button {label!r}", timeout)

    def click(self, element: str) -> None:
        self.command("POST", f"/element/{element}/click", {})

    def send_keys(self, element: str, text: str) -> None:
        self.command("POST", f"/element/{element}/value", {"text": text})

    def press(self, *keys: str, held: tuple[str, ...] = ()) -> None:
        """Presses and releases each key in turn (KEYS names or characters) to the focused
        element, as a keyboard does, with the `held` keys down throughout."""
        codes = [KEYS.get(k, k) for k in keys]
        down = [KEYS.get(k, k) for k in held]
        actions = [{"type": "keyDown", "value": k} for k in down]
        for code in codes:
            actions += [{"type": "keyDown", "value": code}, {"type": "keyUp", "value": code}]
        actions += [{"type": "keyUp", "value": k} for k in reversed(down)]
        self.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard",
                                                       "actions": actions}]})

    def click_at(self, x: float, y: float) -> None:
        """A mouse click at a point of the page's viewport."""
        self.command("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})

    def text(self, element: str) -> str:
        return self.command("GET", f"/element/{element}/text")

    def property(self, element: str, name: str) -> Any:
        return self.command("GET", f"/element/{element}/property/{name}")

    def enabled(self, element: str) -> bool:
        return bool(self.command("GET", f"/element/{element}/enabled"))

    # -- alerts -----------------------------------------------------------------

    def alert_text(self) -> Optional[str]:
        try:
            return self.command("GET", "/alert/text")
        except WebDriverError as error:
            if error.error == "no such alert":
                return None
            raise


def chromium_webdriver(session, profile, window_size=(1100, 800)) -> WebDriver:
    """A headless Debian Chromium over chromedriver, with its profile in the given folder (the
    page's storage lasts as long as that folder)."""
    arguments = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}",
                 f"--window-size={window_size[0]},{window_size[1]}", "--lang=zh-CN"]
    return WebDriver(session, None, driver="chromedriver", capabilities={
        "browserName": "chrome",
        "goog:chromeOptions": {"binary": "/usr/bin/chromium", "args": arguments}})
