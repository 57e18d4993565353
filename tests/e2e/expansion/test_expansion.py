"""A typed trigger expands in another application, on a private X server.

The real listener, key sender and clipboard run in the expansion harness with a temporary data
folder; the target is a GTK window with a plain-text field that writes its content to a file.
"""

import contextlib
import json
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))

from harness import HarnessError, Session, build_dir, wait_for  # noqa: E402

PLAIN = "Hello, world!"
LATIN1 = "Grüße aus Köln"
# Only a PNG's signature and header: an owner that holds an image and nothing else.
PNG = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01"
HTML = "<p><b>Best</b> regards</p><p>Ann &amp; Bob</p>"
HTML_AS_TEXT = "Best regards\r\n\r\nAnn & Bob"
# GTK turns the clipboard's CR LF into its own line feeds when it pastes.
HTML_AS_PASTED = HTML_AS_TEXT.replace("\r\n", "\n")
HTML_PART = ("<html>\r\n<body>\r\n<!--StartFragment-->" + HTML + "<!--EndFragment-->\r\n"
             "</body>\r\n</html>")

SNIPPETS = [
    {"id": "1700000000000-0001", "trigger": "hello", "content": PLAIN, "tag": "greeting",
     "created_at": "1700000000", "updated_at": "1700000000"},
    {"id": "1700000000000-0002", "trigger": "sig", "content": HTML, "tag": "signature",
     "created_at": "1700000000", "updated_at": "1700000000"},
    {"id": "1700000000000-0003", "trigger": "gruss", "content": LATIN1, "tag": "Latin-1",
     "created_at": "1700000000", "updated_at": "1700000000"},
    # Letters that QWERTZ and AZERTY have at other keys than US keyboards.
    {"id": "1700000000000-0004", "trigger": "hey", "content": "Hey there", "tag": "QWERTZ",
     "created_at": "1700000000", "updated_at": "1700000000"},
    {"id": "1700000000000-0005", "trigger": "quoi", "content": "Quoi de neuf", "tag": "AZERTY",
     "created_at": "1700000000", "updated_at": "1700000000"},
]

RUN_DONE = "[DEBUG] 替换完成"


class Harness:
    """The expansion harness process and everything it prints."""

    def __init__(self, session: Session, data_home: Path):
        program = build_dir() / "tests" / "e2e" / "expansion" / "expansion_harness"
        self.child = session.start([program], env={"XDG_DATA_HOME": str(data_home)},
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        self.lines: list[str] = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self) -> None:
        for raw in self.child.popen.stdout:
            with self.lock:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))

    def count(self, text: str) -> int:
        with self.lock:
            return sum(1 for line in self.lines if text in line)

    def send(self, command: str) -> None:
        self.child.popen.stdin.write((command + "\n").encode())
        self.child.popen.stdin.flush()

    def output(self) -> str:
        with self.lock:
            return "\n".join(self.lines)


class ExpansionTest(unittest.TestCase):
    session: Session
    harness: Harness
    out: Path

    @classmethod
    def setUpClass(cls) -> None:
        cls.session = Session()
        cls.session.__enter__()
        try:
            cls._start()
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def _start(cls) -> None:
        s = cls.session
        data_home = s.tmp / "data"
        snippets = data_home / "com.quillet.app" / "snippets.json"
        snippets.parent.mkdir(parents=True)
        snippets.write_text(json.dumps(SNIPPETS, ensure_ascii=False, indent=2), encoding="utf-8")
        cls.harness = Harness(s, data_home)

        def hook_live() -> bool:
            if cls.harness.count("hook-live"):
                return True
            if not cls.harness.child.running():
                raise HarnessError("the harness ended:\n" + cls.harness.output())
            s.key("shift")  # harmless: it only empties the typed word
            return False

        wait_for(hook_live, "the input hook to see its first event")

        cls.out = s.tmp / "target.txt"
        target = build_dir() / "tests" / "e2e" / "expansion" / "target_window"
        s.start([target, cls.out])
        cls.window = s.wait_for_window("Quillet test target")
        wait_for(cls.out.exists, "the target to write its empty content")

    @classmethod
    def tearDownClass(cls) -> None:
        cls.session.close()

    def setUp(self) -> None:
        self.session.focus(self.window)
        self.session.key("ctrl+a", "BackSpace")
        self.wait_content("")

    def content(self) -> str:
        return self.out.read_bytes().decode("utf-8")  # exact line ends

    def wait_content(self, expected: str) -> None:
        try:
            wait_for(lambda: self.content() == expected, f"the target to hold {expected!r}")
        except HarnessError:
            self.fail(f"target holds {self.content()!r}, expected {expected!r}\n"
                      f"harness output:\n{self.harness.output()}")

    def expand(self, typed: str, trigger_key: str) -> None:
        """Types the text and the trigger key, then waits until the expansion run has ended."""
        runs = self.harness.count(RUN_DONE)
        self.session.type_text(typed)
        self.session.key(trigger_key)
        wait_for(lambda: self.harness.count(RUN_DONE) > runs, "the expansion run to end")

    def test_tab_leaves_exactly_the_snippet_text(self):
        self.expand("keep hello", "Tab")
        self.wait_content("keep " + PLAIN)
        self.assertEqual(self.session.clipboard(), PLAIN.encode())

    def test_end_erases_one_character_fewer(self):
        # End types nothing, so five Backspaces: a sixth would eat the blank before the word.
        self.expand("keep hello", "End")
        self.wait_content("keep " + PLAIN)

    def test_slash_and_page_down_trigger_too(self):
        self.expand("a hello", "slash")
        self.wait_content("a " + PLAIN)
        self.expand(" hello", "Next")
        self.wait_content("a " + PLAIN + " " + PLAIN)

    def test_a_trigger_right_after_an_expansion_expands_too(self):
        # The run's own Ctrl+V must not count as typed: a "v" would join the next word.
        self.expand("keep hello", "Tab")
        expected = "keep " + PLAIN
        for _ in range(6):
            self.wait_content(expected)
            self.expand("hello", "Tab")
            expected += PLAIN
        self.wait_content(expected)

    def expand_keys(self, *keys: str) -> None:
        """Presses the keys by name (the last one ends the word) and waits for the run's end."""
        runs = self.harness.count(RUN_DONE)
        self.session.key(*keys)
        wait_for(lambda: self.harness.count(RUN_DONE) > runs, "the expansion run to end")

    def test_trigger_matches_ignoring_case(self):
        # Keys by name: xdotool would type capitals through a remapped spare key.
        self.session.type_text("keep ")
        self.expand_keys("shift+h", "e", "l", "l", "o", "Tab")
        self.wait_content("keep " + PLAIN)
        self.session.type_text(" ")
        self.session.key("Caps_Lock")
        try:
            self.expand_keys("h", "e", "l", "l", "o", "Tab")
        finally:
            self.session.key("Caps_Lock")
        self.wait_content("keep " + PLAIN + " " + PLAIN)
        self.assertEqual(self.harness.count("✅ 命中: 'Hello' → 'hello'"), 1)
        self.assertEqual(self.harness.count("✅ 命中: 'HELLO' → 'hello'"), 1)

    def test_html_snippet_restores_the_earlier_clipboard_text(self):
        self.session.own_clipboard(b"earlier text")
        self.expand("keep sig", "Tab")
        self.wait_content("keep " + HTML_AS_PASTED)
        # Back on the clipboard, now served by Quillet (the xclip owner lost it).
        wait_for(lambda: self.session.clipboard() == b"earlier text",
                 "the earlier clipboard text to be back")
        self.assertNotIn(b"text/html", self.session.clipboard("TARGETS") or b"")

    def test_older_applications_read_the_pasted_text_as_string_and_text(self):
        self.expand("keep gruss", "Tab")
        self.wait_content("keep " + LATIN1)
        self.assertEqual(self.session.clipboard("STRING"), LATIN1.encode("latin-1"))
        self.assertEqual(self.session.clipboard("TEXT"), LATIN1.encode("latin-1"))
        self.assertEqual(self.session.clipboard("UTF8_STRING"), LATIN1.encode())

    def test_html_snippet_restores_latin1_text_offered_only_as_string(self):
        self.session.own_clipboard("café".encode("latin-1"), target="STRING")
        self.expand("keep sig", "Tab")
        self.wait_content("keep " + HTML_AS_PASTED)
        wait_for(lambda: self.session.clipboard() == "café".encode(),
                 "the earlier Latin-1 text to be back")
        self.assertEqual(self.session.clipboard("STRING"), "café".encode("latin-1"))
        self.assertNotIn(b"text/html", self.session.clipboard("TARGETS") or b"")

    def test_html_snippet_never_takes_an_image_for_text(self):
        # xclip answers every target with its image: only the answer's type tells.
        self.session.own_clipboard(PNG, target="image/png")
        self.expand("keep sig", "Tab")
        self.wait_content("keep " + HTML_AS_PASTED)
        # Nothing was read as text, so nothing was put back: the payload stays.
        self.assertEqual(self.session.clipboard("UTF8_STRING"), HTML_AS_TEXT.encode())
        self.assertEqual(self.session.clipboard("text/html"), HTML_PART.encode())

    def test_html_snippet_offers_text_html_when_nothing_was_to_restore(self):
        # An empty clipboard (its last owner ended): nothing to put back, so the payload stays.
        self.session.end(self.session.own_clipboard(b"short-lived"))
        wait_for(lambda: self.session.clipboard("TARGETS") is None, "an empty clipboard")
        self.expand("keep sig", "Tab")
        self.wait_content("keep " + HTML_AS_PASTED)
        self.assertEqual(self.session.clipboard("text/html"), HTML_PART.encode())
        self.assertEqual(self.session.clipboard("UTF8_STRING"), HTML_AS_TEXT.encode())
        self.assertIn(b"text/html", self.session.clipboard("TARGETS") or b"")

    @contextlib.contextmanager
    def layout(self, name: str):
        """The desktop's keyboard layout, for the block; the US layout afterwards."""
        self.session.run(["setxkbmap", "-layout", name])
        try:
            yield
        finally:
            self.session.run(["setxkbmap", "-layout", "us"])

    def test_german_and_french_users_expand_triggers_by_their_letters(self):
        # xdotool presses the keys that type the text under the layout, as their users do.
        with self.layout("de"):
            self.expand("keep hey", "Tab")
            self.wait_content("keep Hey there")
        with self.layout("fr"):
            self.expand(" quoi", "Tab")
            self.wait_content("keep Hey there Quoi de neuf")
        self.assertEqual(self.harness.count("✅ 命中: 'hey' → 'hey'"), 1)
        self.assertEqual(self.harness.count("✅ 命中: 'quoi' → 'quoi'"), 1)

    def test_german_number_sign_and_french_colon_end_a_word_as_the_slash_key(self):
        # The keys that Windows' German and French layouts name as the US "/" key.
        with self.layout("de"):
            self.expand("keep hey", "numbersign")
            self.wait_content("keep Hey there")
        with self.layout("fr"):
            self.expand(" quoi", "colon")
            self.wait_content("keep Hey there Quoi de neuf")

    def test_the_german_minus_key_is_no_trigger_key(self):
        # It sits where US keyboards have "/", but types "-": part of the word, not its end.
        misses = self.harness.count("⏭️ 未命中")
        with self.layout("de"):
            self.session.type_text("keep hello")
            self.session.key("minus")
            self.expand_keys("Tab")
        self.assertEqual(self.harness.count("⏭️ 未命中"), misses + 1)
        self.wait_content("keep hello-\t")

    def test_russian_users_expand_triggers_typed_at_the_us_positions(self):
        # The keys of h, e, l, l, o type "руддщ"; with no Latin group the paste needs a key that
        # types "v", bound for the moment.
        hits = self.harness.count("✅ 命中: 'hello' → 'hello'")
        with self.layout("ru"):
            self.expand("лууз руддщ", "Tab")
            self.wait_content("лууз " + PLAIN)
        self.assertEqual(self.harness.count("✅ 命中: 'hello' → 'hello'"), hits + 1)

    def test_unknown_word_changes_nothing(self):
        self.expand("keep nothing", "Tab")
        time.sleep(0.5)
        self.assertEqual(self.content(), "keep nothing\t")

    def test_switched_off_nothing_changes_and_on_again_expands(self):
        disabled = self.harness.count("🔑 监听器 已禁用")
        self.harness.send("off")
        wait_for(lambda: self.harness.count("🔑 监听器 已禁用") > disabled, "expansion off")
        try:
            runs = self.harness.count(RUN_DONE)
            self.session.type_text("keep hello")
            self.session.key("Tab")
            self.wait_content("keep hello\t")
            # Longer than a whole plain expansion run would take.
            time.sleep(1.5)
            self.assertEqual(self.content(), "keep hello\t")
            self.assertEqual(self.harness.count(RUN_DONE), runs)
        finally:
            enabled = self.harness.count("🔑 监听器 已启用")
            self.harness.send("on")
            wait_for(lambda: self.harness.count("🔑 监听器 已启用") > enabled, "expansion on")
        self.expand(" hello", "Tab")
        self.wait_content("keep hello\t " + PLAIN)


if __name__ == "__main__":
    unittest.main(verbosity=2)
