"""The Windows program's page end to end: quillet.exe under Wine serves it on 127.0.0.1, and
Linux Chromium, driven over WebDriver, shows it on the address the program opens.

"主界面" in Wine's tray makes the program open the page's address. Without Edge it goes to the
default browser, which under Wine is whatever the prefix lists under
HKCU\\Software\\Wine\\WineBrowser "Browsers": here a recorder script that writes the address to a
file. The test then opens that address in Chromium, as the user's browser would, and uses the
page; the import and export pickers are Wine's own file dialogs, answered with the keyboard.
Every refusal of the server is tried with plain HTTP requests. Last, a stand-in msedge.exe under
the registry's App Paths shows the Edge path and its arguments.
"""

import json
import re
import sys
import time
import unittest
import urllib.error
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from wine_session import WineSession  # noqa: E402
from harness import build_dir, wait_for  # noqa: E402
from webdriver import chromium_webdriver  # noqa: E402

MENU_ITEMS = 3  # 主界面, 开机自启, 退出
SERVING = "🌐 页面服务已启动"
ADDRESS = re.compile(r"^http://127\.0\.0\.1:(\d+)/index\.html#key=([0-9a-f]{64})$")
APP_PATHS = r"Software\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe"


def stored_snippet(number: int, trigger: str, content: str, tag: str = "") -> dict:
    seconds = str(1_700_000_000 + number)
    return {"id": f"{seconds}000-{number:04d}", "trigger": trigger, "content": content,
            "tag": tag, "created_at": seconds, "updated_at": seconds}


def template_csv(rows: list[tuple[str, str, str]]) -> bytes:
    lines = [("触发词", "描述", "内容"), *rows]
    return b"\xef\xbb\xbf" + "".join(",".join(row) + "\n" for row in lines).encode()


SNIPPETS = [stored_snippet(1, "alpha", "<p>first</p>", "one"),
            stored_snippet(2, "beta", "<p>second</p>", "two"),
            stored_snippet(3, "gamma", "<p>third</p>", "three")]


def http(url: str, method: str = "GET", headers: dict | None = None,
         body: bytes | None = None) -> tuple[int, bytes, dict]:
    request = urllib.request.Request(url, data=body, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=30) as response:
            return response.status, response.read(), dict(response.headers)
    except urllib.error.HTTPError as error:
        return error.code, error.read(), dict(error.headers)


class WindowsPage(unittest.TestCase):
    """One prefix, one Chromium profile, the steps in order: a prefix costs half a minute."""

    @classmethod
    def setUpClass(cls) -> None:
        cls.session = WineSession()
        cls.session.__enter__()
        s = cls.session
        cls.program = build_dir() / "src" / "lib" / "quillet.exe"
        cls.data_file = s.roaming_folder / "com.quillet.app" / "snippets.json"
        cls.opened = s.record_browser_addresses()
        cls.data_file.parent.mkdir(parents=True, exist_ok=True)
        cls.data_file.write_text(json.dumps(SNIPPETS, ensure_ascii=False), encoding="utf-8")
        cls.quillet = cls.start_quillet()
        cls.driver = chromium_webdriver(s, s.tmp / "chromium-profile")

    @classmethod
    def tearDownClass(cls) -> None:
        cls.session.close()

    @classmethod
    def start_quillet(cls):
        return cls.session.start_quillet(cls.program)

    @classmethod
    def log_text(cls) -> str:
        return cls.session.quillet_log_text()

    def stored(self) -> list[dict]:
        return json.loads(self.data_file.read_text(encoding="utf-8"))

    def addresses(self) -> list[str]:
        try:
            return self.opened.read_text().split()
        except FileNotFoundError:
            return []

    def open_from_tray(self) -> tuple[str, int, str]:
        """主界面; the address the program hands to the browser, its port and its key."""
        before = len(self.addresses())
        self.session.choose_tray_item("quillet.exe", 1, MENU_ITEMS)
        address = wait_for(lambda: self.addresses()[before:], "the page's address")[0]
        match = ADDRESS.match(address)
        self.assertIsNotNone(match, address)
        return address, int(match.group(1)), match.group(2)

    def card_triggers(self) -> list[str]:
        return self.driver.execute(
            "return [...document.querySelectorAll('[data-id]')]"
            ".map(card => card.querySelector('.font-mono').textContent)")

    def wait_for_cards(self, condition, what="the cards"):
        return wait_for(lambda: (lambda t: t if condition(t) else None)(self.card_triggers()), what)

    def open_in_chromium(self, address: str) -> None:
        # A page loaded afresh, as a new window of the browser has it.
        self.driver.navigate("about:blank")
        self.driver.navigate(address)
        self.driver.wait_until("return document.readyState === 'complete'", "the page to load")

    def drag_card(self, source: int, target: int) -> None:
        """Presses the pointer on a card's grip and lets it go over another card's centre."""
        x, y, to_x, to_y = self.driver.execute(
            "const cards = [...document.querySelectorAll('.snippet-card')];"
            "const grip = cards[arguments[0]].querySelector('.drag-handle').getBoundingClientRect();"
            "const to = cards[arguments[1]].getBoundingClientRect();"
            "return [grip.x + grip.width / 2, grip.y + grip.height / 2,"
            "        to.x + to.width / 2, to.y + to.height / 2];", source, target)

        def move(px, py):
            return {"type": "pointerMove", "x": int(px), "y": int(py), "origin": "viewport",
                    "duration": 20}
        steps = [move(x + (to_x - x) * n / 25, y + (to_y - y) * n / 25) for n in range(1, 26)]
        self.driver.command("POST", "/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [move(x, y), {"type": "pointerDown", "button": 0}, move(x + 5, y + 5),
                        *steps, {"type": "pause", "duration": 300},
                        {"type": "pointerUp", "button": 0}]}]})

    def answer_file_dialog(self, path: str) -> None:
        """Types the path into Wine's file dialog, which quillet.exe opened, and confirms."""
        dialog = wait_for(lambda: next(iter(self.session.visible_windows_of("quillet.exe")), None),
                          "Wine's file dialog", timeout=30)
        self.session.focus(dialog)
        time.sleep(0.5)
        self.session.type_text(path)
        self.session.key("Return")
        wait_for(lambda: not self.session.visible_windows_of("quillet.exe"),
                 "the file dialog to close", timeout=30)

    # -- the steps ---------------------------------------------------------------------------

    def test_1_the_page_opens_on_loopback_only_when_asked_for(self) -> None:
        self.assertNotIn(SERVING, self.log_text(), "no server before the page is asked for")
        address, port, key = self.open_from_tray()
        type(self).port, type(self).key = port, key
        self.assertIn(f"{SERVING}: http://127.0.0.1:{port}", self.log_text())
        # Listening on 127.0.0.1 alone, as the kernel shows the socket.
        listening = [line.split() for line in Path("/proc/net/tcp").read_text().splitlines()[1:]]
        local = {fields[1] for fields in listening if fields[3] == "0A"
                 and int(fields[1].split(":")[1], 16) == port}
        self.assertEqual(local, {f"0100007F:{port:04X}"})

        self.open_in_chromium(address)
        self.wait_for_cards(lambda t: sorted(t) == ["alpha", "beta", "gamma"])
        self.assertEqual(self.driver.execute("return location.href"),
                         f"http://127.0.0.1:{port}/index.html", "the key left the address")

    def test_2_every_request_but_the_pages_is_refused(self) -> None:
        port, key = self.port, self.key
        origin = f"http://127.0.0.1:{port}"
        url = f"{origin}/ipc/get_snippets"
        page = {"Origin": origin, "X-Quillet-Key": key, "Content-Type": "application/json"}
        status, body, headers = http(url, "POST", page, b"{}")
        self.assertEqual((status, [s["trigger"] for s in json.loads(body)]),
                         (200, ["alpha", "beta", "gamma"]))
        self.assertFalse([h for h in headers if h.lower().startswith("access-control-")])

        # The page's files need no secret, and carry the page's content policy.
        status, body, headers = http(f"{origin}/index.html")
        self.assertEqual(status, 200)
        self.assertIn(b"<html", body.lower())
        self.assertIn("script-src 'self'", headers.get("Content-Security-Policy", ""))

        warnings = self.log_text().count("⚠️ 已拒绝页面服务的请求")
        refusals = {
            "no secret": {k: v for k, v in page.items() if k != "X-Quillet-Key"},
            "a wrong secret": {**page, "X-Quillet-Key": "0" * 64},
            "another Host": {**page, "Host": f"rebound.example:{port}"},
            "another Origin": {**page, "Origin": "https://example.com"},
        }
        for name, headers in refusals.items():
            with self.subTest(refused=name):
                status, body, answer_headers = http(url, "POST", headers, b"{}")
                self.assertEqual((status, body), (403, b""))
                self.assertFalse([h for h in answer_headers
                                  if h.lower().startswith("access-control-")])
        wait_for(lambda: self.log_text().count("⚠️ 已拒绝页面服务的请求") == warnings + 4,
                 "one warning per refusal")
        self.assertNotIn(key, self.log_text(), "the secret is never logged")

    def test_3_add_edit_delete_and_the_switch(self) -> None:
        d = self.driver
        d.click(d.wait_for_element('button[title="新建片段"]'))
        d.send_keys(d.wait_for_element("#trigger-input"), "delta")
        d.send_keys(d.wait_for_element("#tag-input"), "four")
        d.send_keys(d.wait_for_element(".editor-dialog [contenteditable=true]"), "fourth 第四")
        d.click(d.button("添加"))
        d.wait_until("return document.body.innerText.includes('✅ 保存成功')", "the saved message")
        d.click(d.button("取消"))
        self.wait_for_cards(lambda t: "delta" in t)
        added = next(s for s in self.stored() if s["trigger"] == "delta")
        self.assertEqual(added["tag"], "four")
        self.assertIn("fourth 第四", added["content"])

        # Edited through its card: a new description.
        d.execute("document.querySelectorAll(`[data-id='${arguments[0]}'] .card-btn`)[0].click()",
                  added["id"])
        tag = d.wait_for_element("#tag-input")
        d.send_keys(tag, " 改")
        d.click(d.button("保存"))
        wait_for(lambda: next(s for s in self.stored() if s["id"] == added["id"])["tag"]
                 == "four 改", "the edited description in the file")
        d.click(d.button("取消"))

        # Deleted after the question.
        d.execute("document.querySelectorAll(`[data-id='${arguments[0]}'] .card-btn`)[1].click()",
                  SNIPPETS[2]["id"])
        d.click(d.wait_for_element(".confirm-delete-btn"))
        self.wait_for_cards(lambda t: "gamma" not in t and len(t) == 3)
        self.assertNotIn("gamma", [s["trigger"] for s in self.stored()])

        # The switch turns expansion off and on again.
        d.click(d.wait_for_element(".toggle-switch"))
        wait_for(lambda: "🔑 监听器 已禁用" in self.log_text(), "expansion off")
        d.click(d.wait_for_element(".toggle-switch"))
        wait_for(lambda: "🔑 监听器 已启用" in self.log_text(), "expansion on")

    def test_4_the_drag_order_is_kept_after_a_restart_and_an_old_key_is_refused(self) -> None:
        d = self.driver
        before = self.card_triggers()
        self.drag_card(0, len(before) - 1)
        wait_for(lambda: self.card_triggers() == [*before[1:], before[0]], "the card moved last")
        stored = d.execute("return JSON.parse(localStorage.getItem('quillet_order'))")
        self.assertEqual(len(stored), len(before))
        shown = self.card_triggers()

        self.session.choose_tray_item("quillet.exe", 3, MENU_ITEMS)
        self.assertEqual(self.quillet.popen.wait(timeout=30), 0)
        type(self).quillet = self.start_quillet()
        address, port, key = self.open_from_tray()
        self.assertEqual(port, self.port, "the same address, so the same storage")
        self.assertNotEqual(key, self.key, "a secret of this run's own")
        self.open_in_chromium(address)
        self.wait_for_cards(lambda t: t == shown, "the order kept")

        status, body, _ = http(f"http://127.0.0.1:{port}/ipc/get_snippets", "POST",
                               {"Origin": f"http://127.0.0.1:{port}", "X-Quillet-Key": self.key},
                               b"{}")
        self.assertEqual((status, body), (403, b""), "the earlier run's secret")
        type(self).key = key

    def test_5_an_import_with_a_conflict_answered_in_wines_dialog(self) -> None:
        d = self.driver
        csv_file = self.session.tmp / "incoming.csv"
        csv_file.write_bytes(template_csv([("alpha", "one renewed", "new alpha"),
                                           ("epsilon", "five", "fifth")]))
        d.click(d.button(" 导入 "))
        self.answer_file_dialog(self.session.windows_path(csv_file))
        d.wait_for_element(".conflict-dialog")
        d.click(d.button(" 全部替换 "))
        self.wait_for_cards(lambda t: "epsilon" in t)
        after = {s["trigger"]: s for s in self.stored()}
        self.assertEqual((after["alpha"]["content"], after["alpha"]["tag"]),
                         ("new alpha", "one renewed"))
        self.assertEqual(after["epsilon"]["content"], "fifth")

    def test_6_an_export_into_a_folder_picked_in_wines_dialog(self) -> None:
        folder = self.session.tmp / "exports"
        folder.mkdir()
        self.driver.click(self.driver.button(" 导出 "))
        self.answer_file_dialog(self.session.windows_path(folder))
        written = wait_for(lambda: list(folder.glob("Quillet词_*.csv")), "the export file")
        wait_for(lambda: written[0].read_bytes().count(b"\n") == len(self.stored()) + 1,
                 "every snippet in the export")

    def test_7_with_edge_the_page_opens_in_its_app_window_and_is_brought_back(self) -> None:
        s = self.session
        stand_in = build_dir() / "tests" / "e2e" / "windows" / "edge_stand_in.exe"
        edge = s.tmp / "Edge" / "msedge.exe"
        edge.parent.mkdir()
        edge.write_bytes(stand_in.read_bytes())
        starts = edge.parent / "msedge-starts.txt"
        s.run(["wine", "reg", "add", f"HKCU\\{APP_PATHS}", "/ve", "/d", s.windows_path(edge),
               "/f"], timeout=60)
        opened = len(self.addresses())

        s.choose_tray_item("quillet.exe", 1, MENU_ITEMS)
        line = wait_for(lambda: starts.exists() and starts.read_text(encoding="utf-8"),
                        "Edge to be started")
        arguments = line.splitlines()[0].split("\t")
        app = arguments[0]
        self.assertTrue(app.startswith("--app="), arguments)
        self.assertEqual(app, f"--app=http://127.0.0.1:{self.port}/index.html#key={self.key}")
        local = s.local_folder.relative_to(s.prefix / "drive_c")
        profile = "C:\\" + "\\".join((*local.parts, "com.quillet.app", "webview"))
        self.assertIn(f"--user-data-dir={profile}".lower(), [a.lower() for a in arguments])
        self.assertIn("--window-size=900,680", arguments)
        self.assertIn("--no-first-run", arguments)
        window = s.wait_for_window("Quillet")

        # While its window is there, 主界面 and a second launch bring it back instead.
        s.choose_tray_item("quillet.exe", 1, MENU_ITEMS)
        second = s.start_windows([self.program])
        self.assertEqual(second.popen.wait(timeout=60), 0)
        time.sleep(2)
        self.assertEqual(len(starts.read_text(encoding="utf-8").splitlines()), 1)
        self.assertEqual(len(self.addresses()), opened, "nothing for the default browser")

        # Once it is closed, 主界面 opens it again, on the same server.
        s.run([sys.executable, str(Path(__file__).resolve().parent.parent / "app" /
                                   "close_window.py"), window])
        wait_for(lambda: not s.find_window("Quillet"), "the stand-in's window to close")
        s.choose_tray_item("quillet.exe", 1, MENU_ITEMS)
        wait_for(lambda: len(starts.read_text(encoding="utf-8").splitlines()) == 2,
                 "Edge to be started again")
        self.assertEqual(starts.read_text(encoding="utf-8").splitlines()[1].split("\t")[0], app)
        self.assertTrue(self.quillet.running())


if __name__ == "__main__":
    unittest.main(verbosity=2)
