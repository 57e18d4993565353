#!/usr/bin/env python3
"""The whole program driven as its user drives it: the real page through WebKitWebDriver, the
tray over dbusmenu, another application's text field through xdotool.

Each test has its own X server, session bus, tray watcher and home folder.
"""
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import PAUSED, STARTED, DesktopTest  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)


class StartAndExpansion(DesktopTest):
    def test_a_snippet_added_in_the_page_expands_and_the_switch_pauses_expansion(self):
        desktop = self.desktop
        driver = desktop.start_with_webdriver()

        # A first start: hidden in the tray, the setup lines in order, an empty snippet file.
        window = desktop.main_window()
        self.assertFalse(desktop.is_mapped(window), "the window starts hidden")
        self.assert_setup_lines_in_order()
        self.assertEqual(desktop.snippets_file.read_bytes(), b"[]")
        self.assertEqual(desktop.tray().title(), STARTED)
        # The tray menu: three enabled items, no separator, submenu, shortcut or icon.
        self.assertEqual(
            [(i.label, i.item_type, i.toggle_type, i.enabled, i.shortcut, i.icon_name,
              i.children_display) for i in desktop.tray().menu_items() if i.visible],
            [("主界面", "standard", "", True, None, "", ""),
             ("开机自启", "standard", "checkmark", True, None, "", ""),
             ("退出", "standard", "", True, None, "", "")])

        desktop.show_main_window()
        driver.wait_until("return document.readyState === 'complete'", "the page to load")
        self.add_snippet_in_dialog(driver, "sig", "signature", "Best regards, Quillet")
        self.add_snippet_in_dialog(driver, "addr", "address", "1 Main Street")
        stored = desktop.stored_snippets()
        self.assertEqual([(s["trigger"], s["tag"]) for s in stored],
                         [("sig", "signature"), ("addr", "address")], "kept in the order added")
        self.assertIn("Best regards, Quillet", stored[0]["content"])
        self.assertIn("1 Main Street", stored[1]["content"])

        # Typed in another application: the word and Tab become the content.
        target = desktop.open_text_target()
        target.type("sig", "Tab")
        target.wait_for_text("Best regards, Quillet", "the trigger to expand")
        desktop.wait_for_log("✅ 命中: 'sig' → 'sig' (extra=true)")

        # The page's switch pauses expansion; the tray's title tells it.
        driver.click(driver.wait_for_element(".toggle-switch"))
        wait_for(lambda: desktop.tray().title() == PAUSED, "the paused tray title")
        desktop.wait_for_log("[app_lib::keyboard][INFO] 🔑 监听器 已禁用")
        target.type("sig", "Tab")
        paused_text = "Best regards, Quillet" + "sig\t"
        target.wait_for_text(paused_text, "the word typed as it is")
        # The field shows the keys before the program's listener, a separate X client, has
        # necessarily read them; switching on at once could hand it the paused word. The
        # pause is longer than a whole expansion run, so a wrong one would also show here.
        time.sleep(1.5)
        self.assertEqual(target.text(), paused_text)
        self.assertEqual(desktop.log_text().count("✅ 命中:"), 1)

        # Switched on again, the next word expands. It is another trigger, so the log tells
        # whose expansion it was: the listener reads keys in order, so once this word is
        # handled a late paused one would have shown as a second 'sig'.
        driver.click(driver.wait_for_element(".toggle-switch"))
        wait_for(lambda: desktop.tray().title() == STARTED, "the started tray title")
        target.type("addr", "Tab")
        target.wait_for_text(paused_text + "1 Main Street",
                             "the trigger to expand after switching on")
        desktop.wait_for_log("✅ 命中: 'addr' → 'addr' (extra=true)")
        self.assertEqual(desktop.log_text().count("✅ 命中: 'sig'"), 1)


class PageConfinement(DesktopTest):
    def test_the_bridge_answers_only_its_command_names(self):
        driver = self.open_page()
        answers = driver.execute_async("""
            const done = arguments[arguments.length - 1];
            const call = (name, body) => fetch('quillet://localhost/ipc/' + name,
                {method: 'POST', body}).then(async r => [r.status, await r.text()]);
            Promise.all([call('get_listener_status', '{}'), call('Get_snippets', '{}'),
                         call('add_snippet', '{"trigger":"x","content":"y"}')]).then(done);
        """)
        self.assertEqual(answers[0], [200, "true"])
        self.assertEqual(answers[1], [400, '"Command Get_snippets not found"'],
                         "names are matched exactly")
        self.assertEqual(answers[2][0], 400, "a call with a missing argument is refused")
        self.assertIn("tag", answers[2][1])
        self.assertEqual(self.desktop.snippets_file.read_bytes(), b"[]",
                         "a refused call writes nothing")

    def test_the_page_stays_on_its_own_origin_and_opens_no_window(self):
        driver = self.open_page()
        page = driver.execute("return location.href")
        self.assertEqual(page, "quillet://localhost/index.html")
        for attempt in ("location.href = 'https://example.com/'",
                        "location.href = 'file:///etc/passwd'",
                        "window.open('https://example.com/')"):
            with self.subTest(attempt=attempt):
                # A mark on this document: any navigation, even back to the page, loses it.
                driver.execute("window.stillHere = true; " + attempt)
                # A refused navigation has no event to wait for: the page still answering the
                # bridge is the sync point, then a short grace for a late load.
                self.assertEqual(driver.execute_async(
                    "const done = arguments[arguments.length - 1];"
                    "fetch('quillet://localhost/ipc/get_listener_status',"
                    "      {method: 'POST', body: '{}'}).then(r => r.text()).then(done);"), "true")
                time.sleep(0.5)
                self.assertEqual(driver.execute("return [location.href, window.stillHere]"),
                                 [page, True])
                self.assertEqual(len(driver.command("GET", "/window/handles")), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
