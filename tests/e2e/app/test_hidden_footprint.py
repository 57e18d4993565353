#!/usr/bin/env python3
"""What the program keeps loaded while it waits in the tray: its own process draws in software
and never loads a graphics driver (Mesa's, with the LLVM it links), hidden, shown or hidden
again."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import DesktopTest  # noqa: E402
from quillet_desktop import letter_trigger, stored_snippet  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

# Files of a graphics driver: the DRI drivers, Mesa's EGL and GL back ends, the LLVM they use.
DRIVER_FILES = ("/dri/", "libEGL_mesa", "libGLX_mesa", "libLLVM", "libgallium")

DRAWN = """
const done = arguments[arguments.length - 1]
requestAnimationFrame(() => requestAnimationFrame(() => done(true)))
"""


def children(pid):
    found = []
    for task in Path(f"/proc/{pid}/task").iterdir():
        found += [int(child) for child in (task / "children").read_text().split()]
    return found


def loaded_driver_files(pid):
    maps = Path(f"/proc/{pid}/maps").read_text().splitlines()
    return sorted({line.split(None, 5)[-1] for line in maps
                   if any(name in line for name in DRIVER_FILES)})


class ProgramProcess(DesktopTest):
    def setUp(self):
        super().setUp()
        self.desktop.store_snippets([stored_snippet(n, letter_trigger(n), f"<p>snippet {n}</p>")
                                     for n in range(2)])
        self.driver = self.desktop.start_with_webdriver()
        self.program = wait_for(self.find_program, "the program started by WebKitWebDriver")

    def find_program(self):
        for pid in children(self.driver.driver.pid):
            if Path(f"/proc/{pid}/comm").read_text().strip() == "quillet":
                return pid
        return None

    def assert_no_driver_loaded(self, when):
        self.assertEqual(loaded_driver_files(self.program), [], when)

    def test_loads_no_graphics_driver_hidden_shown_and_hidden_again(self):
        self.driver.wait_until("return document.querySelectorAll('.snippet-card').length === 2",
                               "the list in the hidden page")
        self.assert_no_driver_loaded("hidden")

        window = self.desktop.show_main_window()
        self.driver.execute_async(DRAWN)
        self.assert_no_driver_loaded("shown and drawn")

        self.desktop.send_close_request(window)
        wait_for(lambda: not self.desktop.is_mapped(window), "the window to hide")
        self.assert_no_driver_loaded("hidden again")


if __name__ == "__main__":
    unittest.main()
