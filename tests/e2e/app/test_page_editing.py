#!/usr/bin/env python3
"""The content editor of the real page, in the program's own engine: leaving a code block, table
or quote that ends the content, the stored form of an inserted code block, and pasted HTML.

One program serves every test here; each test saves snippets of its own and reads them back
from snippets.json, as the expansion would.
"""
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import SharedPageTest  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

CODE_BLOCK_STYLE = (
    "white-space:pre-wrap!important;display:block!important;background:#1e293b!important;"
    "color:#e2e8f0!important;padding:12px 16px!important;border-radius:6px!important;"
    "font-family:Consolas,Monaco,monospace!important;font-size:13px!important;"
    "overflow-x:auto!important;margin:8px 0!important")
CODE_ELEMENT_STYLE = "white-space:pre-wrap!important;display:block!important"
AREA = ".editor-dialog [contenteditable=true]"
# Styles that the engine computes for pasted text; the pasted markup below carries none of them.
ENGINE_STYLES = ("-webkit-tap-highlight-color", "caret-color", "rgb(0, 0, 0)", "font-size",
                 "rgb(31, 41, 55)", "background-color")


class PageEditing(SharedPageTest):
    def open_new_snippet(self, trigger):
        """The add dialog with its trigger typed; the caret in the empty content area."""
        driver = self.driver
        driver.click(driver.wait_for_element('button[title="新建片段"]'))
        driver.send_keys(driver.wait_for_element("#trigger-input"), trigger)
        area = driver.wait_for_element(AREA)
        driver.click(area)
        return area

    def tool(self, title):
        self.driver.click(self.driver.wait_for_element(f'.editor-dialog [title="{title}"]'))

    def click_below_content(self):
        box = self.driver.execute(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.left, r.bottom];", AREA)
        self.driver.click_at(box[0] + 40, box[1] - 8)

    def save_and_close(self, trigger):
        """Saves the dialog as a new snippet, closes it; answers the stored content."""
        driver = self.driver
        driver.click(driver.button("添加"))
        # The file, not the saved message: a loaded machine can outlast the message's 2 s.
        content = wait_for(lambda: self.desktop.stored_content(trigger), "the save")
        driver.click(driver.button("取消"))
        wait_for(lambda: not driver.find_all(".editor-dialog"), "the dialog to close")
        return content

    def test_a_final_code_block_is_left_by_arrow_down_enter_and_a_click_below(self):
        driver = self.driver
        for trigger, leave in (("leavedown", "ArrowDown"), ("leaveenter", "Enter"),
                               ("leaveclick", "click")):
            with self.subTest(leave=leave):
                self.open_new_snippet(trigger)
                driver.press(*"first")
                self.tool("代码块")
                driver.press(*"code")
                if leave == "click":
                    self.click_below_content()
                else:
                    driver.press(*([leave] * (2 if leave == "Enter" else 1)))
                driver.press(*"after")
                time.sleep(0.3)
                self.desktop.capture(f"code-block-left-by-{leave}.png", self.window)
                self.assertEqual(
                    self.save_and_close(trigger),
                    f'first<pre style="{CODE_BLOCK_STYLE}"><code style="{CODE_ELEMENT_STYLE}">'
                    'code</code></pre><p>after</p>')

    def test_an_inserted_code_block_is_stored_in_its_own_form(self):
        self.open_new_snippet("codeform")
        self.tool("代码块")
        self.driver.press(*"code")
        self.assertEqual(self.save_and_close("codeform"),
                         f'<pre style="{CODE_BLOCK_STYLE}"><code style="{CODE_ELEMENT_STYLE}">'
                         'code</code></pre><p></p>')

    def test_a_list_meant_for_after_a_final_code_block_lands_after_it(self):
        driver = self.driver
        self.open_new_snippet("listafter")
        self.tool("代码块")
        driver.press(*"code", "ArrowDown")
        self.tool("无序列表")
        driver.press(*"item")
        content = self.save_and_close("listafter")
        # After the block, not in it (the engine makes a list from a paragraph its own way).
        self.assertRegex(content, r"</code></pre>(<p></p>)?<ul><li>item(<br>)?</li></ul>(<p></p>)?$")

    def test_a_final_quote_and_a_final_table_are_left_by_enter_and_by_a_click_below(self):
        driver = self.driver
        for trigger, block, leave in (("quoteenter", "quote", "Enter"),
                                      ("quoteclick", "quote", "click"),
                                      ("tableenter", "table", "Enter"),
                                      ("tableclick", "table", "click")):
            with self.subTest(block=block, leave=leave):
                self.open_new_snippet(trigger)
                if block == "quote":
                    driver.press(*"quoted")
                    self.tool("引用块")
                else:
                    self.tool("网格表格")
                    driver.click(driver.wait_for_element('.grid-cell[data-row="1"][data-col="2"]'))
                    # The caret into the table's last cell, at the end of its text.
                    driver.execute(
                        "const cell = [...document.querySelectorAll(arguments[0] + ' td')].at(-1);"
                        "document.querySelector(arguments[0]).focus();"
                        "getSelection().collapse(cell.lastChild, cell.lastChild.length);", AREA)
                    driver.press(*"cell")
                if leave == "click":
                    self.click_below_content()
                else:
                    driver.press("Enter", "Enter")
                driver.press(*"after")
                time.sleep(0.3)
                content = self.save_and_close(trigger)
                self.assertRegex(content, r"(quoted</blockquote>|cell</td></tr></tbody></table>)"
                                          r"<p>after</p>$")

    def test_pasted_html_keeps_its_own_styles_and_none_of_the_engine(self):
        pasted = ('<p>Hello <b>bold</b> and <span style="color:#ff0000">red</span></p>'
                  '<p>second</p>')
        session = self.desktop.session
        for trigger, block in (("pasteline", None), ("pastehead", "h2")):
            with self.subTest(block=block):
                self.open_new_snippet(trigger)
                self.driver.press(*"start ")
                if block:
                    self.driver.execute(f"document.execCommand('formatBlock', false, '{block}')")
                clipboard = session.own_clipboard(pasted.encode(), target="text/html")
                try:
                    session.focus(self.window)
                    session.key("ctrl+v")
                    self.driver.wait_until(
                        "return document.querySelector(arguments[0]).textContent.includes('second')",
                        "the paste", AREA)
                finally:
                    session.end(clipboard)
                content = self.save_and_close(trigger)
                for style in ENGINE_STYLES:
                    self.assertNotIn(style, content)
                self.assertIn("<b>bold</b>", content)
                # The engine re-spells the colour the markup carried, and keeps it.
                self.assertRegex(content, r'<span style="color: ?(#ff0000|rgb\(255, 0, 0\));?">red</span>')
                self.assertIn("<p>second</p>", content)


if __name__ == "__main__":
    unittest.main(verbosity=2)
