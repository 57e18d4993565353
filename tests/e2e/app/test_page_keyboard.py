#!/usr/bin/env python3
"""The real page under the keyboard alone: real keys typed into the program's window through the
X server (xdotool), as a user types them. In this engine Shift+Tab reaches the page with the key
"Unidentified", which synthetic key events never show.

One program serves every test here; each test leaves the page with no dialog open.
"""
import http.server
import sys
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import SharedPageTest  # noqa: E402
from quillet_desktop import stored_snippet, template_csv  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

AREA = ".editor-dialog .editor-body"
LONG_CONTENT = "".join(f"<p>第 {n} 行，很长的内容 line {n}</p>" for n in range(60))
# A red pixel.
PIXEL = ("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8"
         "z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==")

# Counts the key releases that reach the page, before any of its own listeners can drop them: a
# key's own work is done when its release arrives.
COUNT_KEY_RELEASES = """
if (window.__keyReleases === undefined) {
  window.__keyReleases = 0
  window.addEventListener('keyup', () => { window.__keyReleases += 1 }, true)
}
return window.__keyReleases"""

# A control's name: its title (a colour control's is on its label), else a button's text, else
# its first class.
NAME_OF = """
const nameOf = (el) => el.getAttribute('title') || el.closest('label[title]')?.getAttribute('title')
  || (el.localName === 'button' && el.textContent.trim()) || el.classList[0]"""

# The focused element's name; none when nothing has the focus.
FOCUSED = NAME_OF + """
const el = document.activeElement
return el && el !== document.body ? nameOf(el) : null"""

# The names of the controls of a dialog that a keyboard user must be able to reach.
DIALOG_CONTROLS = NAME_OF + """
const dialog = document.querySelector(arguments[0])
const controls = dialog.querySelectorAll(
  'button:not([disabled]), input:not([type=hidden]):not([type=file]):not([type=color]), select, '
  + 'textarea, [contenteditable=true], [role=button]')
return [...controls].filter((el) => el.getClientRects().length > 0).map(nameOf)"""


def key_releases(name: str) -> int:
    """The key releases an xdotool key name makes ("shift+Tab": two)."""
    return len(name.split("+"))


class PageKeyboard(SharedPageTest):
    @classmethod
    def prepare(cls, desktop):
        desktop.store_snippets([
            stored_snippet(1, "sig", "<p>Best regards</p>", "签名"),
            stored_snippet(2, "longone", LONG_CONTENT, "很长"),
            stored_snippet(3, "addr", "<p>1 Main Street</p>", "地址"),
        ])

    def setUp(self):
        self.driver.wait_until("return document.querySelectorAll('.snippet-card').length >= 3",
                               "the cards")
        self.session = self.desktop.session
        self.session.focus(self.window)
        self.addCleanup(self.close_every_dialog)

    def close_every_dialog(self):
        """Whatever a failing test left open goes, so that the next test starts on the list."""
        self.driver.execute(
            "for (const sel of ['.modal-overlay .modal-close', '.editor-dialog .close-btn',"
            " '.delete-dialog .cancel-btn', '.conflict-dialog .skip-all-btn'])"
            " document.querySelector(sel)?.click()")
        wait_for(lambda: not self.driver.find_all(
            ".editor-dialog, .delete-dialog, .modal-overlay, .conflict-dialog"),
                 "every dialog to close")

    # -- keys --------------------------------------------------------------------------------

    def press(self, *names: str) -> None:
        """Real key presses into the window; returns once the page has had each of them."""
        expected = self.driver.execute(COUNT_KEY_RELEASES) + sum(map(key_releases, names))
        self.session.key(*names)
        self.driver.wait_until("return window.__keyReleases >= arguments[0]",
                               f"the keys {names} to reach the page", expected)

    def type(self, text: str) -> None:
        self.session.type_text(text)

    def focused(self):
        return self.driver.execute(FOCUSED)

    def focus_page_start(self):
        """The focus on nothing, as after a click on the page's background."""
        self.driver.execute("document.activeElement?.blur()")

    def tab_to(self, name: str, limit: int = 60) -> int:
        """Tab until the named control has the focus; answers the presses it took."""
        for presses in range(1, limit + 1):
            self.press("Tab")
            if self.focused() == name:
                return presses
        self.fail(f"{limit} presses of Tab never reached {name!r}; the focus is on "
                  f"{self.focused()!r}")

    def area_text(self) -> str:
        return self.driver.execute(
            "return document.querySelector(arguments[0]).textContent.replace(/\\u00a0/g, ' ')",
            AREA)

    def focus_inside(self, dialog: str) -> bool:
        return self.driver.execute(
            "return Boolean(document.activeElement?.closest(arguments[0]))", dialog)

    def tool(self, title: str) -> None:
        """A click on the editor's toolbar control with that title."""
        self.driver.click(self.driver.wait_for_element(f'.editor-dialog [title="{title}"]'))

    def card_button(self, trigger: str, label: str) -> str:
        """The button "编辑" or "删除" of the card of that trigger."""
        return self.driver.find_all_xpath(f"//div[@data-id][.//div[text()='{trigger}']]"
                                          f"//button[normalize-space(.)='{label}']")[0]

    def open_add_dialog_by_keyboard(self):
        self.focus_page_start()
        self.tab_to("新建片段")
        self.press("Return")
        self.driver.wait_for_element(".editor-dialog")
        wait_for(lambda: self.focused() == "trigger-input", "the focus in the trigger field")

    # -- the faults --------------------------------------------------------------------------

    def test_shift_tab_stays_in_every_dialog_and_types_four_blanks_in_the_editing_area(self):
        driver = self.driver
        self.open_add_dialog_by_keyboard()
        self.press("shift+Tab")
        self.assertEqual(self.focused(), "×")
        # On round: the last enabled control ("添加" is disabled while the dialog is empty).
        self.press("shift+Tab")
        self.assertTrue(self.focus_inside(".editor-dialog"), self.focused())
        self.assertEqual(self.focused(), "取消")

        driver.click(driver.wait_for_element(AREA))
        self.type("x")
        wait_for(lambda: self.area_text() == "x", "the typed letter")
        self.press("shift+Tab", "Tab")
        self.assertEqual(self.focused(), "editor-body")
        self.assertEqual(self.area_text(), "x" + " " * 8)

        # The Markdown-table dialog over it: Shift+Tab goes round its own controls and never
        # reaches the outer dialog's save button.
        self.tool("Markdown 表格")
        wait_for(lambda: self.focused() == "md-textarea", "the focus in the table text")
        seen = []
        for _ in range(4):
            self.press("shift+Tab")
            self.assertTrue(self.focus_inside(".modal-overlay"), f"left after {seen}")
            seen.append(self.focused())
        self.assertEqual(seen, ["×", "取消", "md-textarea", "×"])
        self.press("Return")
        wait_for(lambda: not driver.find_all(".modal-overlay"), "the table dialog to close")

        # The delete confirmation opens on "取消"; Shift+Tab goes round its two buttons.
        driver.click(driver.wait_for_element(".editor-dialog .close-btn"))
        driver.click(self.card_button("sig", "删除"))
        wait_for(lambda: self.focused() == "取消", "the focus on 取消")
        self.assertTrue(self.focus_inside(".delete-dialog"))
        round_trip = []
        for _ in range(3):
            self.press("shift+Tab")
            round_trip.append(self.focused())
        self.assertEqual(round_trip, ["删除", "取消", "删除"])
        self.press("shift+Tab", "Return")
        wait_for(lambda: not driver.find_all(".delete-dialog"), "the confirmation to close")
        self.assertIsNotNone(self.desktop.stored_content("sig"), "取消 deletes nothing")

    def test_a_keyboard_user_adds_a_snippet_saves_it_and_closes_the_dialog(self):
        driver = self.driver
        self.open_add_dialog_by_keyboard()
        self.type("kbonly")
        self.press("Tab")
        self.type("by keys")
        wait_for(lambda: driver.execute("return document.querySelector('#tag-input').value")
                 == "by keys", "the description")
        toolbar_stops = self.tab_to("editor-body")
        self.assertGreater(toolbar_stops, 15, "the toolbar's controls come before the area")
        self.type("typed by keys")
        self.press("Tab")
        wait_for(lambda: self.area_text() == "typed by keys    ", "the text and four blanks")
        # Escape leaves the editing area for the dialog's buttons, and closes nothing.
        self.press("Escape")
        self.assertEqual(self.focused(), "取消")
        self.assertTrue(driver.find_all(".editor-dialog"))
        self.press("Tab")
        self.assertEqual(self.focused(), "添加")
        self.press("Return")
        content = wait_for(lambda: self.desktop.stored_content("kbonly"), "the save")
        self.assertIn("typed by keys", content)
        driver.wait_until("return document.querySelector('.editor-dialog h2').textContent"
                          " === '编辑片段'", "the dialog to become the edit dialog")
        self.assertEqual(self.focused(), "保存")
        self.press("shift+Tab")
        self.assertEqual(self.focused(), "取消")
        self.press("Return")
        wait_for(lambda: not driver.find_all(".editor-dialog"), "the dialog to close")
        self.assertEqual(self.focused(), "新建片段", "the focus is back on the add button")

    def test_every_control_of_every_dialog_is_reached_and_pressed_with_the_keyboard(self):
        driver = self.driver

        def walk(dialog, start, presses):
            reached = {self.focused()}
            for _ in range(presses):
                self.press("Tab")
                self.assertTrue(self.focus_inside(dialog), self.focused())
                reached.add(self.focused())
                if self.focused() == start:
                    break
            return reached

        # The add/edit dialog: round from "×" to the editing area, out of it with Escape, and on
        # through the buttons back to "×". Every toolbar control is on the way.
        driver.click(self.card_button("sig", "编辑"))
        driver.wait_for_element(".editor-dialog")
        self.focus_page_start()
        self.press("Tab")
        self.assertEqual(self.focused(), "×")
        reached = walk(".editor-dialog", "editor-body", 80)
        self.press("Escape")
        reached |= walk(".editor-dialog", "×", 10)
        self.assertEqual(set(driver.execute(DIALOG_CONTROLS, ".editor-dialog")) - reached, set())
        self.assertIn("字体颜色", reached)
        self.assertIn("文字背景色", reached)

        # The link and Markdown-table dialogs, each confirmed with the keyboard; then the delete
        # confirmation.
        driver.execute("const area = document.querySelector(arguments[0]); area.focus();"
                       "getSelection().selectAllChildren(area)", AREA)
        dialog = ".modal-overlay"
        for tool, typed, confirm, made in (("插入链接", "https://example.com/k", "确认", "a[href]"),
                                           ("Markdown 表格", "| a | b |", "生成表格", "table")):
            with self.subTest(dialog=tool):
                self.tool(tool)
                driver.wait_for_element(dialog)
                wait_for(lambda: self.focus_inside(dialog), "the dialog's first focus")
                self.type(typed)
                start = self.focused()
                reached = walk(dialog, start, 12)
                self.assertEqual(set(driver.execute(DIALOG_CONTROLS, dialog)) - reached, set())
                self.tab_to(confirm, limit=12)
                self.press("Return")
                wait_for(lambda: not driver.find_all(dialog), "the dialog to close")
                self.assertTrue(driver.find_all(f"{AREA} {made}"), f"no {made} made")
        driver.click(driver.wait_for_element(".editor-dialog .close-btn"))
        driver.click(self.card_button("sig", "删除"))
        wait_for(lambda: self.focused() == "取消", "the focus on 取消")
        reached = walk(".delete-dialog", "取消", 4)
        self.assertEqual(reached, {"取消", "删除"})
        self.press("Return")

    def test_the_import_question_is_answered_with_the_keyboard(self):
        driver = self.driver
        csv_file = self.desktop.home / "keys.csv"
        csv_file.write_bytes(template_csv([("sig", "新签名", "<p>new</p>")]))
        driver.click(driver.button(" 导入 "))
        self.desktop.answer_file_chooser(None, csv_file)
        driver.wait_for_element(".conflict-dialog")
        self.session.focus(self.window)
        self.focus_page_start()
        seen = []
        for name in ("Tab", "Tab", "shift+Tab", "shift+Tab"):
            self.press(name)
            seen.append(self.focused())
        self.assertEqual(seen, ["全部跳过", "全部替换", "全部跳过", "全部替换"])
        self.press("shift+Tab", "Return")
        wait_for(lambda: not driver.find_all(".conflict-dialog"), "the question to close")
        self.assertEqual(self.desktop.stored_content("sig"), "<p>Best regards</p>", "skipped")
        # The focus goes back to the button that started the import.
        self.assertEqual(self.focused(), "导入")

    def test_closing_a_dialog_gives_the_focus_back_to_its_opener(self):
        driver = self.driver
        self.focus_page_start()
        self.tab_to("编辑")
        opener = driver.execute("return document.activeElement.closest('[data-id]').dataset.id")
        self.press("Return")
        driver.wait_for_element(".editor-dialog")
        self.assertIsNone(self.focused(), "the edit dialog does not move the focus")
        self.press("shift+Tab")
        self.assertEqual(self.focused(), "保存")
        self.press("shift+Tab")
        self.assertEqual(self.focused(), "取消")
        self.press("Return")
        wait_for(lambda: not driver.find_all(".editor-dialog"), "the dialog to close")
        self.assertEqual(self.focused(), "编辑")
        self.assertEqual(
            driver.execute("return document.activeElement.closest('[data-id]').dataset.id"), opener)

        self.press("Tab")
        self.assertEqual(self.focused(), "删除")
        self.press("Return")
        wait_for(lambda: self.focused() == "取消", "the confirmation's focus on 取消")
        self.assertTrue(self.focus_inside(".delete-dialog"))
        self.press("Return")
        wait_for(lambda: not driver.find_all(".delete-dialog"), "the confirmation to close")
        self.assertEqual(self.focused(), "删除")

    def test_the_switch_and_the_colour_controls_are_reached_and_worked_with_keys(self):
        driver = self.driver
        self.focus_page_start()
        self.tab_to("toggle-switch")
        switch = "return document.querySelector('.toggle-switch')"
        self.assertEqual(driver.execute(switch + ".getAttribute('role')"), "switch")
        self.assertEqual(driver.execute(switch + ".getAttribute('aria-checked')"), "true")
        self.desktop.capture("switch-focused.png", self.window)
        self.press("space")
        wait_for(lambda: self.desktop.tray().title() == "Quillet (已暂停)", "expansion paused")
        self.assertEqual(driver.execute(switch + ".getAttribute('aria-checked')"), "false")
        self.press("Return")
        wait_for(lambda: self.desktop.tray().title() == "Quillet (已启动)", "expansion on again")
        self.assertEqual(driver.execute(switch + ".getAttribute('aria-checked')"), "true")

        # The colour controls open the system's colour picker on Enter and on Space.
        self.open_add_dialog_by_keyboard()
        self.tab_to("字体颜色")
        for control in ("字体颜色", "文字背景色"):
            if control != "字体颜色":
                self.press("Tab")
            self.assertEqual(self.focused(), control)
            for key in ("Return", "space"):
                with self.subTest(control=control, key=key):
                    self.open_and_close_colour_picker(key)
                    self.assertEqual(self.focused(), control)

    def open_and_close_colour_picker(self, key):
        before = set(self.shown_windows())
        self.session.key(key)
        picker = wait_for(lambda: set(self.shown_windows()) - before, "the colour picker to open")
        self.desktop.capture("colour-picker.png")
        self.session.focus(sorted(picker)[0])
        self.session.key("Escape")
        wait_for(lambda: not set(self.shown_windows()) & picker, "the colour picker to close")
        self.session.focus(self.window)

    def shown_windows(self):
        return self.session.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                                check=False).stdout.decode().split()

    def test_at_900_by_680_a_long_content_scrolls_in_one_area_below_buttons_in_view(self):
        driver = self.driver
        info = self.desktop.window_info(self.window)
        self.session.xdotool("windowsize", "--sync", self.window, "900", "680")
        self.addCleanup(self.session.xdotool, "windowsize", "--sync", self.window, info["Width"],
                        info["Height"])
        driver.wait_until("return innerWidth === 900 && innerHeight === 680", "the window size")
        driver.click(self.card_button("longone", "编辑"))
        driver.wait_for_element(".editor-dialog")
        scrolling = """
            return [...document.querySelectorAll('.editor-dialog *')]
              .filter((el) => el.scrollHeight > el.clientHeight + 1
                && ['auto', 'scroll'].includes(getComputedStyle(el).overflowY))
              .map((el) => el.classList[0])"""
        buttons_in_view = """
            return ['.editor-dialog .cancel-btn', '.editor-dialog .save-btn'].every((sel) => {
              const box = document.querySelector(sel).getBoundingClientRect()
              const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2)
              return box.top >= 0 && box.bottom <= innerHeight && hit?.closest(sel) !== null
            })"""
        self.assertEqual(driver.execute(scrolling), ["dialog-body"])
        self.assertTrue(driver.execute(buttons_in_view))
        self.desktop.capture("edit-dialog-long-900x680.png", self.window)
        # Typing at the very end of the content: still one scroll area, the buttons in view, and
        # the toolbar over the text.
        driver.click(driver.wait_for_element(AREA))
        self.press("ctrl+End")
        self.type("end")
        wait_for(lambda: self.area_text().endswith("end"), "the typed text")
        self.assertEqual(driver.execute(scrolling), ["dialog-body"])
        self.assertTrue(driver.execute(buttons_in_view))
        self.assertTrue(driver.execute(
            "const bar = document.querySelector('.editor-dialog .toolbar').getBoundingClientRect();"
            "const body = document.querySelector('.editor-dialog .dialog-body')"
            ".getBoundingClientRect();"
            "return bar.top >= body.top - 1 && bar.bottom <= body.bottom"))
        self.desktop.capture("edit-dialog-long-900x680-end.png", self.window)

    def test_an_inserted_table_takes_the_caret_in_its_first_cell_in_view(self):
        driver = self.driver
        caret_cell = """
            const node = getSelection().anchorNode
            const cell = (node?.nodeType === 1 ? node : node?.parentElement)?.closest('td, th')
            if (!cell) return null
            const table = cell.closest('table')
            const box = cell.getBoundingClientRect()
            const view = document.querySelector('.editor-dialog .dialog-body')
              .getBoundingClientRect()
            return {first: table.querySelector('td, th') === cell,
                    shown: box.top >= view.top && box.bottom <= view.bottom}"""
        for kind in ("grid", "markdown"):
            with self.subTest(kind=kind):
                self.close_every_dialog()
                driver.click(self.card_button("longone", "编辑"))
                area = driver.wait_for_element(AREA)
                driver.click(area)
                self.press("ctrl+End")
                if kind == "grid":
                    self.tool("网格表格")
                    driver.click(driver.wait_for_element('.grid-cell[data-row="3"][data-col="2"]'))
                else:
                    self.tool("Markdown 表格")
                    wait_for(lambda: self.focused() == "md-textarea", "the table text")
                    # xdotool's typing loses Shift now and then on a loaded machine.
                    driver.send_keys(driver.wait_for_element(".md-textarea"), "| head | two |")
                    driver.click(driver.button("生成表格"))
                wait_for(lambda: driver.execute(caret_cell), "the caret in a cell")
                self.assertEqual(driver.execute(caret_cell), {"first": True, "shown": True})
                self.assertEqual(self.focused(), "editor-body")
                self.type("typed")
                first_cell = ("return document.querySelector(arguments[0] + ' table :is(td, th)')"
                              ".textContent.replace(/\\u00a0/g, ' ')")
                typed = "typed" if kind == "grid" else "headtyped"
                try:
                    wait_for(lambda: driver.execute(first_cell, AREA) == typed, "the typed cell")
                except AssertionError:
                    self.fail(f"the first cell holds {driver.execute(first_cell, AREA)!r}")
                self.desktop.capture(f"table-inserted-{kind}.png", self.window)
                driver.click(driver.wait_for_element(".editor-dialog .close-btn"))
                wait_for(lambda: not driver.find_all(".editor-dialog"), "the dialog to close")

    def test_the_page_runs_no_script_from_content_and_reaches_no_other_origin(self):
        driver = self.driver
        requests = []

        class Recorder(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802
                requests.append(self.path)
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        driver.execute("window.__violations = [];"
                       "document.addEventListener('securitypolicyviolation',"
                       " (e) => window.__violations.push(e.violatedDirective))")

        # Content that slipped past the editor's cleaning: its handler does not run.
        driver.execute("document.body.insertAdjacentHTML('beforeend', arguments[0])",
                       '<img class="slipped" src="data:,x" onerror="window.__ran = true">')
        wait_for(lambda: driver.execute("return window.__violations.length") > 0,
                 "the refused handler to be reported")
        self.assertIsNone(driver.execute("return window.__ran ?? null"))
        driver.execute("document.querySelector('.slipped').remove()")

        fetched = driver.execute_async(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0]).then(() => done('answered'), (e) => done('refused'))",
            f"http://127.0.0.1:{server.server_address[1]}/leak")
        self.assertEqual(fetched, "refused")
        time.sleep(0.5)
        self.assertEqual(requests, [])
        self.assertIn("connect-src", driver.execute("return window.__violations"))

        # Pictures in data: URLs and inline styles of a snippet still show in the editor.
        driver.execute("window.__violations = []")
        driver.click(self.card_button("sig", "编辑"))
        driver.execute(
            "const area = document.querySelector(arguments[0]); area.focus();"
            "getSelection().selectAllChildren(area);"
            "document.execCommand('insertHTML', false, arguments[1])", AREA,
            f'<p style="color: rgb(220, 38, 38)">red</p><p><img src="{PIXEL}"></p>')
        driver.wait_until(
            "const img = document.querySelector(arguments[0] + ' img');"
            "return img && img.complete && img.naturalWidth === 1", "the picture to load", AREA)
        self.assertEqual(driver.execute(
            "return getComputedStyle(document.querySelector(arguments[0] + ' p')).color", AREA),
            "rgb(220, 38, 38)")
        self.assertEqual(driver.execute("return window.__violations"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
