#!/usr/bin/env python3
"""Import and export through the real page and the program's native file choosers, answered as
a user answers them (the path pasted into the location field)."""
import datetime
import json
import os
import stat
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import DesktopTest  # noqa: E402
from quillet_desktop import stored_snippet, template_csv  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

UTC_PLUS_8 = datetime.timezone(datetime.timedelta(hours=8))


def export_name_at(moment: datetime.datetime) -> str:
    return moment.astimezone(UTC_PLUS_8).strftime("Quillet词_%Y%m%d_%H%M%S.csv")


class ImportExport(DesktopTest):
    def test_export_writes_every_snippet_as_a_template_csv_in_the_picked_folder(self):
        snippets = [
            stored_snippet(1, "addr", "<p>1 Main St, Springfield</p>", "address"),
            stored_snippet(2, "quote", 'He said "hi"', ""),
            stored_snippet(3, "lines", "first\nsecond", " spaced tag "),
        ]
        self.desktop.store_snippets(snippets)
        folder = self.desktop.home / "exports"
        folder.mkdir()
        driver = self.open_page()

        before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        driver.click(driver.button(" 导出 "))
        self.desktop.answer_file_chooser("选择导出文件夹", folder)
        written = wait_for(lambda: list(folder.iterdir()), "the export file")
        after = datetime.datetime.now(datetime.timezone.utc)

        self.assertEqual(len(written), 1, written)
        name = written[0].name
        self.assertRegex(name, r"^Quillet词_\d{8}_\d{6}\.csv$")
        moments = {export_name_at(before + datetime.timedelta(seconds=s))
                   for s in range(int((after - before).total_seconds()) + 1)}
        self.assertIn(name, moments, "named after the moment of the export at UTC+8")
        self.wait_for_toast(driver, f"已导出 3 条触发词 → {name}")
        expected = template_csv([(s["trigger"], s["tag"], s["content"]) for s in snippets])
        wait_for(lambda: written[0].read_bytes() == expected, "the whole CSV to be written")
        self.assertEqual(self.desktop.stored_snippets(), snippets, "an export changes nothing")

    def test_import_with_conflicts_replaces_all_after_the_conflict_dialog(self):
        stored = [
            stored_snippet(1, "alpha", "old alpha", "first"),
            stored_snippet(2, "beta", "old beta", "second"),
        ]
        self.desktop.store_snippets(stored)
        csv_file = self.desktop.home / "incoming.csv"
        csv_file.write_bytes(template_csv([
            ("alpha", "first, renewed", "<p>new <b>alpha</b></p>"),
            ("gamma", "third", "gamma text"),
            ("delta", "", "delta text"),
            ("beta", "second renewed", "new beta"),
            ("epsilon", "fifth", "epsilon text"),
        ]))
        driver = self.open_page()
        self.wait_for_cards(driver, lambda t: sorted(t) == ["alpha", "beta"])

        driver.click(driver.button(" 导入 "))
        self.desktop.answer_file_chooser(None, csv_file)
        driver.wait_for_element(".conflict-dialog")
        lines = driver.execute(
            "return [...document.querySelectorAll('.conflict-dialog h2, .conflict-dialog p')]"
            ".map(line => line.textContent.trim())")
        self.assertEqual(lines, ["检测到 2 个触发词冲突", "已存在：alpha、beta",
                                 "新增 3 条可直接导入"])
        self.assertEqual(self.desktop.stored_snippets(), stored, "nothing stored before the answer")

        driver.click(driver.button(" 全部替换 "))
        self.wait_for_toast(driver, "成功导入 5 条 新增 3 替换 2")
        self.wait_for_cards(driver, lambda t: sorted(t) == sorted(
            ["alpha", "beta", "gamma", "delta", "epsilon"]))

        after = {s["trigger"]: s for s in self.desktop.stored_snippets()}
        self.assertEqual(sorted(after), ["alpha", "beta", "delta", "epsilon", "gamma"])
        self.assertEqual((after["alpha"]["content"], after["alpha"]["tag"]),
                         ("<p>new <b>alpha</b></p>", "first, renewed"))
        self.assertEqual((after["beta"]["content"], after["beta"]["tag"]),
                         ("new beta", "second renewed"))
        self.assertEqual(after["alpha"]["id"], stored[0]["id"], "a replaced snippet keeps its id")
        self.assertEqual(after["delta"]["content"], "delta text")
        # The store as it was is backed up beside the snippet file before the merge.
        backups = list(self.desktop.data_dir.glob("backup_before_import_*.csv"))
        self.assertEqual(len(backups), 1, backups)
        self.assertEqual(backups[0].read_bytes(),
                         template_csv([(s["trigger"], s["tag"], s["content"]) for s in stored]))

        # The window with its cards, as it shows on the screen, kept for review.
        wait_for(lambda: not driver.find_all(".bottom-toast"), "the bottom message to go")
        picture = self.desktop.capture("window-with-cards.png", self.desktop.main_window())
        self.assertEqual(picture.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_imports_in_a_row_keep_every_backup_and_a_utf16_file_is_refused(self):
        stored = [stored_snippet(1, "alpha", "alpha text")]
        self.desktop.store_snippets(stored)
        first = self.desktop.home / "first.csv"
        first.write_bytes(template_csv([("beta", "", "beta text")]))
        second = self.desktop.home / "second.csv"
        second.write_bytes(template_csv([("gamma", "", "gamma text")]))
        driver = self.open_page()
        self.wait_for_cards(driver, lambda t: t == ["alpha"])
        # Backups of earlier imports under every name the next two minutes give: none is replaced.
        now = int(time.time())
        earlier = {self.desktop.data_dir / f"backup_before_import_{second}.csv"
                   for second in range(now, now + 120)}
        for path in earlier:
            path.write_bytes(b"an earlier backup")

        states = []
        for csv_file, triggers in ((first, ["alpha", "beta"]), (second, ["alpha", "beta", "gamma"])):
            states.append(self.desktop.stored_snippets())
            driver.click(driver.button(" 导入 "))
            self.desktop.answer_file_chooser(None, csv_file)
            self.wait_for_toast(driver, "成功导入 1 条 新增 1")
            self.wait_for_cards(driver, lambda t, expected=triggers: sorted(t) == expected)
            wait_for(lambda: not driver.find_all(".bottom-toast"), "the bottom message to go")
        # Each import has a backup of its own, under the name's first free number.
        self.assertEqual({path.read_bytes() for path in earlier}, {b"an earlier backup"})
        backups = sorted(path.read_bytes()
                         for path in self.desktop.data_dir.glob("backup_before_import_*(1).csv"))
        self.assertEqual(backups, sorted(
            template_csv([(s["trigger"], s["tag"], s["content"]) for s in state])
            for state in states))

        # The template saved as UTF-16 by a spreadsheet fails at its header, in the page.
        utf16 = self.desktop.home / "utf16.csv"
        utf16.write_bytes("触发词,描述,内容\r\ndelta,,delta text\r\n".encode("utf-16"))
        driver.click(driver.button(" 导入 "))
        self.desktop.answer_file_chooser(None, utf16)
        self.wait_for_toast(
            driver, "导入失败：读取表头失败: CSV parse error: record 0 (line 1, field: 0, byte: 0): "
            "invalid utf-8: invalid UTF-8 in field 0 near byte index 0")
        self.desktop.capture("import-of-utf16-refused.png", self.desktop.main_window())
        self.assertEqual(sorted(s["trigger"] for s in self.desktop.stored_snippets()),
                         ["alpha", "beta", "gamma"])

    def test_keys_behind_the_open_conflict_dialog_reach_nothing(self):
        self.desktop.store_snippets([stored_snippet(1, "alpha", "old alpha")])
        csv_file = self.desktop.home / "incoming.csv"
        csv_file.write_bytes(template_csv([("alpha", "", "new alpha"), ("gamma", "", "gamma")]))
        driver = self.open_page()
        driver.click(driver.button(" 导入 "))
        self.desktop.answer_file_chooser(None, csv_file)
        driver.wait_for_element(".conflict-dialog")
        # The import button that opened the dialog no longer has the keys: Enter and Space
        # start no second import, and Tab stays on the dialog's two buttons.
        window = self.desktop.main_window()
        self.desktop.session.focus(window)
        self.desktop.session.key("Return", "space", "Tab", "Tab", "Tab")
        time.sleep(1.5)
        self.assertIsNone(self.desktop.chooser(None), "a second file chooser")
        self.assertEqual(driver.execute("return document.activeElement.textContent.trim()"),
                         "全部跳过")
        driver.click(driver.button(" 全部跳过 "))
        self.wait_for_toast(driver, "成功导入 1 条 新增 1 跳过 1")

    def test_cancelled_choosers_end_the_flows_quietly(self):
        self.desktop.store_snippets([stored_snippet(1, "alpha", "text")])
        driver = self.open_page()
        for button, title, log_line in ((" 导入 ", None, None),
                                        (" 导出 ", "选择导出文件夹", "📤 用户取消了导出")):
            with self.subTest(button=button):
                driver.click(driver.button(button))
                chooser = self.desktop.wait_for_chooser(title)
                self.desktop.session.focus(chooser)
                self.desktop.session.key("Escape")
                self.desktop.wait_for_chooser_to_close(title)
                driver.wait_until("return !document.querySelector('.busy-overlay')",
                                  "the busy overlay to go")
                self.assertEqual(driver.find_all(".bottom-toast"), [], "no message")
                if log_line:
                    self.desktop.wait_for_log(log_line)
        self.assertEqual(len(self.desktop.stored_snippets()), 1)

    def test_hostile_files_neither_empty_the_list_nor_freeze_the_program(self):
        # Written by another tool: numbers beyond every type under keys the program does not use.
        snippets = [stored_snippet(1, "alpha", "text one"), stored_snippet(2, "beta", "text two")]
        self.desktop.data_dir.mkdir(parents=True, exist_ok=True)
        self.desktop.snippets_file.write_text(
            json.dumps([{"version": 12345678901234567890123, **snippets[0]},
                        {**snippets[1], "weight": 1}], ensure_ascii=False).replace(
                '"weight": 1', '"weight": 1e400'), encoding="utf-8")
        # A named pipe that nobody writes to, picked for import: opening it would wait forever.
        pipe = self.desktop.home / "incoming.csv"
        os.mkfifo(pipe)
        driver = self.open_page()
        self.wait_for_cards(driver, lambda t: sorted(t) == ["alpha", "beta"])

        driver.click(driver.button(" 导入 "))
        self.desktop.answer_file_chooser(None, pipe)
        self.wait_for_toast(driver, "导入失败：无法打开文件: Invalid argument (os error 22)")
        self.desktop.capture("import-of-a-pipe-refused.png", self.desktop.main_window())
        driver.wait_until("return !document.querySelector('.busy-overlay')",
                          "the busy overlay to go")
        self.assertEqual([s["trigger"] for s in self.desktop.stored_snippets()],
                         ["alpha", "beta"], "the file is left as it was")
        self.assertTrue(stat.S_ISFIFO(pipe.stat().st_mode), "the pipe is left as it was")


if __name__ == "__main__":
    unittest.main(verbosity=2)
