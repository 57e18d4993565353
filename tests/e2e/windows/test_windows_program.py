"""The Windows program, quillet.exe, end to end under Wine on a private X server.

quillet.exe runs in a fresh prefix beside a small Win32 target (an Edit control that writes its
text to a file). Keys typed with xdotool into the target reach quillet.exe's low-level hook; the
expansion erases with SendInput and pastes through the Windows clipboard, which Wine bridges to
the X CLIPBOARD. The tray is reached through Wine's own notification-area window, and start with
the system is read back from the prefix's registry.
"""

import json
import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from wine_session import RUN_KEY, WineSession  # noqa: E402
from harness import wait_for  # noqa: E402
from quillet_windows import LISTENING, ProgramLog, TargetField  # noqa: E402
from setup_lines import MINIMIZE_BOX_REMOVED, START_LINES  # noqa: E402

PLAIN = "Quick brown 狐狸"
HTML = "<p>Hello <b>世界</b></p><p>second &amp; last</p>"
HTML_AS_TEXT = "Hello 世界\r\n\r\nsecond & last"
SAVED_TEXT = "saved 剪贴板"
SNIPPETS = [
    {"id": "1700000000000-0001", "trigger": "qk", "content": PLAIN, "tag": "plain",
     "created_at": "1700000000", "updated_at": "1700000000"},
    {"id": "1700000000000-0002", "trigger": "hh", "content": HTML, "tag": "html",
     "created_at": "1700000000", "updated_at": "1700000000"},
]

MENU_ITEMS = 3  # 主界面, 开机自启, 退出


def build_dir() -> Path:
    return Path(os.environ["QUILLET_BUILD_DIR"])


class WindowsProgram(unittest.TestCase):
    """One prefix and one running quillet.exe for every step: a prefix costs half a minute."""

    @classmethod
    def setUpClass(cls) -> None:
        cls.session = WineSession()
        cls.session.__enter__()
        cls.program = build_dir() / "src" / "lib" / "quillet.exe"
        cls.data_file = cls.session.roaming_folder / "com.quillet.app" / "snippets.json"
        cls.log_file = cls.session.local_folder / "com.quillet.app" / "logs" / "Quillet.log"
        cls.log = ProgramLog(cls.log_file)
        cls.output = cls.session.tmp / "quillet.out"
        cls.addresses = cls.session.record_browser_addresses()
        cls.quillet = cls.start_quillet()
        cls.target = TargetField(cls.session, build_dir())

    @classmethod
    def tearDownClass(cls) -> None:
        cls.session.close()

    @classmethod
    def start_quillet(cls):
        # Counted on standard output, which every start appends to: the log file may be begun
        # anew by the size rule.
        output = ProgramLog(cls.output)
        before = output.count(LISTENING)
        with open(cls.output, "ab") as stream:
            child = cls.session.start_windows([cls.program], stdout=stream)
        output.wait_for_more(LISTENING, before, "quillet.exe to listen")
        return child

    # -- the steps ---------------------------------------------------------------------------

    def test_1_first_start_logs_setup_in_order_and_creates_the_data_file(self) -> None:
        self.assertEqual(self.data_file.read_bytes(), b"[]")
        for name, text in (("log file", self.log.text()),
                           ("standard output", self.output.read_text(encoding="utf-8"))):
            with self.subTest(output=name):
                positions = [text.find(line) for line in START_LINES]
                self.assertNotIn(-1, positions, text)
                self.assertEqual(positions, sorted(positions), text)
                self.assertGreater(text.find(LISTENING), positions[4])
                # The page's window is a browser's, whose frame the program leaves alone.
                self.assertNotIn(MINIMIZE_BOX_REMOVED, text)

    def test_2_plain_snippets_expand_with_the_typed_words_backspaces(self) -> None:
        self.data_file.write_text(json.dumps(SNIPPETS, ensure_ascii=False), encoding="utf-8")
        # Tab and "/" reach the field and need one Backspace more; End types nothing. The text
        # before the word shows that no Backspace too many was sent.
        for before, key, extra in (("a ", "Tab", "true"), ("b ", "slash", "true"),
                                   ("c ", "End", "false")):
            with self.subTest(trigger_key=key):
                self.target.clear()
                self.target.type_and_wait_for_run(self.log, before + "qk", key)
                self.target.expect(before + PLAIN)
                self.assertIn(f"✅ 命中: 'qk' → 'qk' (extra={extra})", self.log.text())

    def test_3_a_capital_typed_with_shift_is_kept_and_matches_ignoring_case(self) -> None:
        self.target.clear()
        self.target.type_and_wait_for_run(self.log, "Qk", "Tab")
        self.target.expect(PLAIN)
        self.assertIn("✅ 命中: 'Qk' → 'qk' (extra=true)", self.log.text())

    def test_4_a_miss_leaves_the_word(self) -> None:
        self.target.clear()
        misses = self.log.text().count("⏭️ 未命中")
        self.target.type_and_wait_for_run(self.log, "zq", "Tab")
        self.assertEqual(self.log.text().count("⏭️ 未命中"), misses + 1)
        self.target.expect("zq\t")

    def test_5_html_pastes_its_plain_rendering_and_gives_back_the_users_text(self) -> None:
        self.target.clear()
        holder = self.session.own_clipboard(SAVED_TEXT.encode())
        self.target.type_and_wait_for_run(self.log, "hh", "Tab")
        self.target.expect(HTML_AS_TEXT)
        # The earlier owner lost the clipboard to the paste; the text is Quillet's copy.
        wait_for(lambda: not holder.running(), "the earlier clipboard owner to lose the clipboard")
        wait_for(lambda: self.session.clipboard() == SAVED_TEXT.encode(),
                 "the user's text back on the clipboard")

    def test_6_a_layout_change_keeps_the_listener_and_dead_keys_still_combine(self) -> None:
        self.target.clear()
        self.session.run(["setxkbmap", "-layout", "us", "-variant", "intl"])
        try:
            self.session.key("dead_acute", "e")
            self.target.expect("é")
        finally:
            self.session.run(["setxkbmap", "-layout", "us"])
        self.target.clear()
        self.target.type_and_wait_for_run(self.log, "qk", "Tab")
        self.target.expect(PLAIN)

    def test_7_a_second_launch_hands_over_and_ends_with_exit_code_0(self) -> None:
        # Another program filled the log past its limit: the launch that hands over leaves the
        # file to the running copy, whose lines go on reaching it (the run's line below).
        with open(self.log_file, "ab") as log:
            log.write(b"x" * 40000 + b"\n")
        second = self.session.start_windows([self.program, "--autostart"])
        self.assertEqual(second.popen.wait(timeout=60), 0)
        self.assertTrue(self.quillet.running())
        self.assertEqual(self.log.text().count("🚀 Quillet 启动中..."), 1)
        # The running copy opened its page for the later launch, and again for 主界面: in the
        # default browser, which tells the program nothing of its window.
        wait_for(lambda: self.addresses.exists() and len(self.addresses.read_text().split()) == 1,
                 "the page's address for the later launch")
        self.session.choose_tray_item("quillet.exe", 1, MENU_ITEMS)
        wait_for(lambda: len(self.addresses.read_text().split()) == 2, "the address for 主界面")
        self.assertTrue(all(a.startswith("http://127.0.0.1:")
                            for a in self.addresses.read_text().split()))
        self.assertTrue(self.quillet.running())
        self.assertEqual(self.session.visible_windows_of("quillet.exe"), [])
        # The first copy still expands, once.
        self.target.clear()
        self.target.type_and_wait_for_run(self.log, "qk", "Tab")
        self.target.expect(PLAIN)

    def test_8_start_with_the_system_through_the_tray_writes_and_deletes_the_run_value(self) -> None:
        s = self.session
        program_path = s.windows_path(self.program)
        expected = f'"{program_path}" --autostart'

        s.choose_tray_item("quillet.exe", 2, MENU_ITEMS)
        wait_for(lambda: "🔌 开机自启已开启" in self.log.text(), "the switch-on line")
        self.assertEqual(s.registry_value(RUN_KEY, "Quillet"), ("REG_SZ", expected))

        # 退出: the program ends with exit code 0, and the server saves the registry to user.reg.
        s.choose_tray_item("quillet.exe", 3, MENU_ITEMS, button=1)
        self.assertEqual(self.quillet.popen.wait(timeout=30), 0)
        s.end(self.target.child)
        s.wait_for_server_end()
        self.assertEqual(s.saved_user_value(RUN_KEY, "Quillet"), expected)

        # A new start finds the data file as it was and switches start with the system off.
        data = self.data_file.read_bytes()
        type(self).quillet = self.start_quillet()
        self.assertEqual(self.data_file.read_bytes(), data)
        s.choose_tray_item("quillet.exe", 2, MENU_ITEMS)
        wait_for(lambda: "🔌 开机自启已关闭" in self.log.text(), "the switch-off line")
        self.assertIsNone(s.registry_value(RUN_KEY, "Quillet"))
        s.choose_tray_item("quillet.exe", 3, MENU_ITEMS)
        self.assertEqual(self.quillet.popen.wait(timeout=30), 0)
        s.wait_for_server_end()
        self.assertIsNone(s.saved_user_value(RUN_KEY, "Quillet"))

    def test_9_a_log_folder_that_cannot_be_made_stops_the_start_with_a_message_box(self) -> None:
        # A file where the log folder belongs: the start ends before setup, and tells why on
        # standard error and, for a start from Explorer that has none, in a message box.
        logs = self.log_file.parent
        aside = logs.with_name("logs-aside")
        logs.rename(aside)
        logs.write_bytes(b"")
        self.data_file.unlink()
        errors_file = self.session.tmp / "quillet.err"
        box_file = self.session.tmp / "message-box.txt"
        try:
            with open(errors_file, "wb") as errors:
                child = self.session.start_windows([self.program], stderr=errors)
            answer = self.session.start_windows([
                build_dir() / "tests" / "e2e" / "windows" / "answer_message_box.exe", "Quillet",
                self.session.windows_path(box_file)])
            self.assertEqual(answer.popen.wait(timeout=90), 0, "a message box was shown")
            self.assertEqual(child.popen.wait(timeout=60), 1)
            errors_text = errors_file.read_text(encoding="utf-8", errors="replace")
            self.assertIn("Quillet could not start: ", errors_text)
            self.assertIn("logs", errors_text)
            self.assertEqual(box_file.read_text(encoding="utf-8").strip(), errors_text.strip())
            self.assertFalse(self.data_file.exists(), "setup never ran")
        finally:
            logs.unlink()
            aside.rename(logs)


if __name__ == "__main__":
    unittest.main(verbosity=2)
