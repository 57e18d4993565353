"""The bases of the whole-program tests: a fresh desktop per test and the page's common steps, or
one desktop and its open page for a whole class."""
import unittest
from typing import Optional

from quillet_desktop import QuilletDesktop

from harness import wait_for  # put on the path by quillet_desktop
from setup_lines import MINIMIZE_BOX_REMOVED, START_LINES

STARTED = "Quillet (已启动)"
PAUSED = "Quillet (已暂停)"

# A start's setup lines, in the order in which they must appear in the log.
SETUP_LINES = START_LINES + [MINIMIZE_BOX_REMOVED]


class DesktopTest(unittest.TestCase):
    # Options of the desktop's fake status-notifier watcher (see status_notifier.py); None
    # starts the desktop without one.
    watcher_options: Optional[tuple[str, ...]] = ()

    def setUp(self):
        self.desktop = QuilletDesktop(self.watcher_options)
        self.addCleanup(self.desktop.close)

    def assert_setup_lines_in_order(self):
        log = self.desktop.log_text()
        positions = [log.find(line) for line in SETUP_LINES]
        self.assertNotIn(-1, positions, log)
        self.assertEqual(positions, sorted(positions), log)

    def open_page(self):
        """The program started by WebDriver, its window shown from the tray, its page loaded."""
        return self.desktop.open_page()

    def add_snippet_in_dialog(self, driver, trigger, tag, content_text):
        """The floating add button, the dialog's three fields, its save button."""
        driver.click(driver.wait_for_element('button[title="新建片段"]'))
        dialog_title = driver.wait_for_element(".editor-dialog h2")
        self.assertEqual(driver.text(dialog_title), "新建片段")
        driver.send_keys(driver.wait_for_element("#trigger-input"), trigger)
        driver.send_keys(driver.wait_for_element("#tag-input"), tag)
        driver.send_keys(driver.wait_for_element(".editor-dialog [contenteditable=true]"),
                         content_text)
        driver.click(driver.button("添加"))
        driver.wait_until("return document.body.innerText.includes('✅ 保存成功')",
                          "the saved message")
        # The dialog stays open as the edit dialog of the new snippet.
        self.assertEqual(driver.text(dialog_title), "编辑片段")
        driver.click(driver.button("取消"))
        self.wait_for_cards(driver, lambda triggers: trigger in triggers)

    @staticmethod
    def card_triggers(driver):
        return driver.execute(
            "return [...document.querySelectorAll('[data-id]')]"
            ".map(card => card.querySelector('.font-mono').textContent)")

    def wait_for_cards(self, driver, condition, what="the cards"):
        def check():
            triggers = self.card_triggers(driver)
            return triggers if condition(triggers) else None
        return wait_for(check, what)

    @staticmethod
    def wait_for_toast(driver, expected, timeout=15.0):
        """The bottom message showing exactly the text (it stays for a few seconds)."""
        def shown():
            return driver.execute(
                "const toast = document.querySelector('.bottom-toast');"
                "return toast ? toast.textContent.trim() : null;")
        try:
            wait_for(lambda: shown() == expected, f"the bottom message {expected!r}", timeout)
        except AssertionError as error:
            raise AssertionError(f"{error}; it shows {shown()!r}") from None


class SharedPageTest(unittest.TestCase):
    """One program and its shown, loaded page serve every test of the class."""

    @classmethod
    def prepare(cls, desktop: QuilletDesktop) -> None:
        """What the user's files hold before the program starts."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = QuilletDesktop()
        try:
            cls.prepare(cls.desktop)
            cls.driver = cls.desktop.open_page()
            cls.window = cls.desktop.main_window()
        except BaseException:
            cls.desktop.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()
