#!/usr/bin/env python3
"""A long card list in the real page: 10,000 snippets, a card dragged with the real pointer
(and the wheel turned while it is held) far down the list, the order stored in full."""
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import DesktopTest  # noqa: E402
from quillet_desktop import letter_trigger, stored_snippet  # noqa: E402

COUNT = 10_000


class CardList(DesktopTest):
    def test_a_card_dragged_far_down_a_long_list_lands_there_and_the_whole_order_is_kept(self):
        desktop = self.desktop
        desktop.store_snippets([stored_snippet(n, letter_trigger(n), f"<p>{n}</p>", f"描述 {n}")
                                for n in range(COUNT)])
        driver = self.open_page()
        driver.wait_until("return document.querySelectorAll('.snippet-card').length > 0",
                          "the cards", timeout=60)
        self.assertLess(driver.execute("return document.querySelectorAll('.snippet-card').length"),
                        200, "only the cards near the view are in the document")

        window = desktop.main_window()
        info = desktop.window_info(window)
        left, top = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
        grip = driver.execute(
            "const card = document.querySelector('.snippet-card');"
            "const box = card.querySelector('.drag-handle').getBoundingClientRect();"
            "return [box.x + box.width / 2, box.y + box.height / 2, card.dataset.id];")
        session = desktop.session

        def pointer(*args):
            session.run(["xdotool", *map(str, args)])

        pointer("mousemove", left + grip[0], top + grip[1])
        time.sleep(0.3)
        pointer("mousedown", 1)
        for step in range(1, 11):
            pointer("mousemove", left + grip[0] - step * 20, top + grip[1] + step * 30)
            time.sleep(0.03)
        for _ in range(60):  # the wheel, turned while the card is held
            pointer("click", 5)
            time.sleep(0.02)
        for step in range(5):
            pointer("mousemove", left + 300 + step * 3, top + 400 + step * 3)
            time.sleep(0.1)
        time.sleep(0.5)
        placeholder = driver.execute(
            "const ghost = document.querySelector('.snippet-card.sortable-ghost');"
            "return [Number(ghost.dataset.index), ghost.previousElementSibling.dataset.id];")
        desktop.capture("long-list-drag.png", window)
        pointer("mouseup", 1)
        time.sleep(0.6)

        stored = driver.execute("return JSON.parse(localStorage.getItem('quillet_order'))")
        self.assertEqual(len(stored), COUNT)
        at = stored.index(grip[2])
        self.assertGreater(at, 30, "carried down the list")
        self.assertEqual((at, stored[at - 1]), tuple(placeholder))
        ids = [s["id"] for s in reversed(desktop.stored_snippets())]
        self.assertEqual([i for i in stored if i != grip[2]], [i for i in ids if i != grip[2]],
                         "every other card keeps its order")


if __name__ == "__main__":
    unittest.main(verbosity=2)
