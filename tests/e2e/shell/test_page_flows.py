#!/usr/bin/env python3
"""The real page in the real program, driven through WebKitWebDriver: adding a snippet and
seeing it expand in another window, pausing expansion, exporting and importing through the
native dialogs."""
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import harness  # noqa: E402
from harness import Desktop, Tray, WebDriver, wait_for  # noqa: E402

TEMPLATE_HEADER = "\ufeff触发词,描述,内容\n"


class PageFlows(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop(self.id().rsplit(".", 1)[-1])
        self.addCleanup(self.desktop.close)
        self.driver = WebDriver(self.desktop)
        self.addCleanup(self.driver.close)
        self.tray = Tray(self.desktop)
        self.desktop.wait_for_log("🪟 最小化按钮已彻底移除")
        self.wait_for_page()
        self.tray.click("主界面")
        self.window = self.desktop.main_window()
        wait_for(lambda: self.desktop.is_mapped(self.window), what="the window")

    # ---- page helpers ----------------------------------------------------------------------

    def wait_for_page(self):
        wait_for(lambda: self.driver.script(
            "return document.readyState === 'complete' && !!document.querySelector('.add-btn')"),
            20, what="the page")

    def card_triggers(self):
        return self.driver.script(
            "return [...document.querySelectorAll('.snippet-card .card-trigger')]"
            ".map(e => e.textContent.trim())")

    def toast(self):
        return self.driver.script(
            "const t = document.querySelector('.bottom-toast'); return t ? t.textContent : ''")

    def add_snippet(self, trigger, content, tag=""):
        self.driver.click(self.driver.find(".add-btn"))
        wait_for(lambda: self.driver.script("return !!document.querySelector('.trigger-input')"),
                 what="the dialog")
        self.driver.type(self.driver.find(".trigger-input"), trigger)
        if tag:
            self.driver.type(self.driver.find(".tag-input"), tag)
        self.driver.click(self.driver.find(".editor-body"))
        self.driver.type(self.driver.find(".editor-body"), content)
        self.driver.click(self.driver.find(".save-btn"))
        wait_for(lambda: trigger in self.card_triggers(), what=f"the card {trigger!r}")
        # The dialog stays open after a save, showing that it saved.
        self.driver.click(self.driver.find(".editor-dialog .close-btn"))
        wait_for(lambda: self.driver.script("return !document.querySelector('.editor-dialog')"),
                 what="the dialog to close")

    def stored(self):
        import json
        return json.loads((self.desktop.data_folder / "snippets.json").read_text())

    def answer_dialog(self, title, path, folder=False):
        """Answers the program's native file or folder chooser as a user would."""
        dialog = wait_for(lambda: self.desktop.windows(title, only_visible=True), 20,
                          what=f"the dialog {title!r}")[0]
        time.sleep(0.5)
        self.desktop.xdotool("windowfocus", "--sync", str(dialog))
        self.desktop.xdotool("key", "--clearmodifiers", "ctrl+l")
        time.sleep(0.3)
        self.desktop.xdotool("type", "--delay", "10", str(path) + ("/" if folder else ""))
        time.sleep(0.3)
        self.desktop.xdotool("key", "Return")

    def type_in_target(self, keys):
        out = self.desktop.root / "target.txt"
        if not hasattr(self, "target"):
            self.target = self.desktop.start([sys.executable,
                                              str(Path(__file__).with_name("target_window.py")),
                                              str(out)])
            self.target_window = wait_for(
                lambda: self.desktop.windows("^quillet-target$", only_visible=True), 15,
                what="the target window")[0]
        self.desktop.xdotool("windowfocus", "--sync", str(self.target_window))
        time.sleep(0.3)
        for key in keys:
            self.desktop.xdotool("key", "--delay", "40", key)
        return out

    # ---- flows ------------------------------------------------------------------------------

    def test_added_snippet_expands_in_another_window(self):
        self.add_snippet("qsig", "Best regards, Quillet", tag="signature")
        self.add_snippet("qaddr", "1 Main Street", tag="address")
        self.assertEqual([s["trigger"] for s in self.stored()], ["qsig", "qaddr"])
        out = self.type_in_target(["q", "s", "i", "g", "Tab"])
        wait_for(lambda: out.read_text() == "Best regards, Quillet", 15,
                 what="the expansion in the target window")

        # Kept for review: the shown window with its cards.
        self.desktop.xdotool("windowfocus", "--sync", str(self.window))
        time.sleep(1)
        self.driver.screenshot(harness.ARTIFACTS / "shell-window-with-cards.png")

    def test_pausing_expansion_in_the_page_shows_in_the_tray_and_stops_expanding(self):
        self.add_snippet("qoff", "expanded")
        self.driver.click(self.driver.find(".toggle-switch"))
        wait_for(lambda: self.tray.title() == "Quillet (已暂停)", what="the paused title")
        self.desktop.wait_for_log("🔑 监听器 已禁用")
        out = self.type_in_target(["q", "o", "f", "f", "Tab"])
        time.sleep(2)
        self.assertEqual(out.read_text(), "qoff\t")

        self.driver.click(self.driver.find(".toggle-switch"))
        wait_for(lambda: self.tray.title() == "Quillet (已启动)", what="the running title")

    def test_export_through_the_folder_dialog_writes_a_template_csv(self):
        self.add_snippet("qexp", "exported text", tag="desc")
        folder = self.desktop.home / "exports"
        folder.mkdir()
        self.driver.click(self.driver.find(".header-btn-group .header-btn:nth-child(2)"))
        self.answer_dialog("选择导出文件夹", folder, folder=True)
        wait_for(lambda: "已导出 1 条触发词" in self.toast(), 20, what="the export message")
        files = list(folder.glob("Quillet词_*.csv"))
        self.assertEqual(len(files), 1, files)
        self.assertEqual(files[0].read_text(encoding="utf-8"),
                         TEMPLATE_HEADER + "qexp,desc,exported text\n")

    def test_import_with_conflicts_replaces_all_and_reports_success(self):
        self.add_snippet("qold", "old text")
        csv = self.desktop.home / "import.csv"
        csv.write_text(TEMPLATE_HEADER + "qold,new desc,new text\nqnew,,fresh\n",
                       encoding="utf-8")
        self.driver.click(self.driver.find(".header-btn-group .header-btn:nth-child(1)"))
        self.answer_dialog("打开", csv)
        wait_for(lambda: self.driver.script(
            "return !!document.querySelector('.conflict-dialog .replace-all-btn')"), 20,
            what="the conflict dialog")
        self.driver.click(self.driver.find(".conflict-dialog .replace-all-btn"))
        wait_for(lambda: self.toast() == "成功导入 2 条 新增 1 替换 1", 20,
                 what="the success message")
        stored = {s["trigger"]: s for s in self.stored()}
        self.assertEqual(stored["qold"]["content"], "new text")
        self.assertEqual(stored["qnew"]["content"], "fresh")
        wait_for(lambda: sorted(self.card_triggers()) == ["qnew", "qold"], what="the cards")


    def test_the_bridge_answers_names_and_the_page_stays_on_its_own_origin(self):
        answer = self.driver.async_script("""
            const done = arguments[arguments.length - 1];
            const call = (name, body) => fetch('quillet://localhost/ipc/' + name,
                {method: 'POST', body}).then(async r => [r.status, await r.text()]);
            Promise.all([call('get_listener_status', '{}'), call('Get_snippets', '{}'),
                         call('add_snippet', '{"trigger":"x","content":"y"}')]).then(done);
        """)
        self.assertEqual(answer[0], [200, "true"])
        self.assertEqual(answer[1], [400, '"Command Get_snippets not found"'])
        self.assertEqual(answer[2][0], 400)
        self.assertIn("tag", answer[2][1])
        self.assertEqual(self.stored(), [], "a refused call writes nothing")

        for attempt in ("location.href = 'https://example.com/'", "location.href = 'file:///etc/passwd'",
                        "window.open('https://example.com/')"):
            self.driver.script(attempt)
            time.sleep(0.5)
            self.assertEqual(self.driver.script("return location.href"),
                             "quillet://localhost/index.html", attempt)
        self.assertEqual(len(self.driver.call("GET", "/window/handles")), 1)


if __name__ == "__main__":
    harness.run_in_own_session_bus()
    unittest.main(verbosity=2)
