#!/usr/bin/env python3
"""A long card list in the real page: 10,000 snippets, a card dragged with the real pointer
(and the wheel turned while it is held) far down the list, the order stored in full; and a list
longer than one response of the page's scheme, which reaches the page whole."""
import json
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


# Reads the snippet list as the page's bridge does: the command's response, then the rest under
# the name it gave until the program answers 204; gives the name, each response's status and
# length, the whole text, and what asking once more gets.
READ_LONG_ANSWER = """
const done = arguments[arguments.length - 1]
;(async () => {
  const post = (path, body) => fetch('quillet://localhost' + path, {method: 'POST', body})
  const bytes = async (response) => new Uint8Array(await response.arrayBuffer())
  const first = await post('/ipc/get_snippets', '{}')
  const name = first.headers.get('X-Quillet-Rest')
  const parts = [await bytes(first)]
  const responses = [[first.status, parts[0].length]]
  for (;;) {
    const rest = await post('/rest/' + name)
    const part = await bytes(rest)
    responses.push([rest.status, part.length])
    if (rest.status !== 200) break
    parts.push(part)
  }
  const again = (await post('/rest/' + name)).status
  const text = new TextDecoder().decode(new Uint8Array(await new Blob(parts).arrayBuffer()))
  return [name, responses, text, again]
})().then(done, (error) => done('error: ' + error))
"""

SHARE_BYTES = 4 * 1024 * 1024


class LongAnswer(DesktopTest):
    def test_a_list_longer_than_one_response_reaches_the_page_whole(self):
        desktop = self.desktop
        count = 5_000  # about 11 MB: three responses
        content = "<p>" + "长文本 long text " * 100 + "</p>"
        snippets = [stored_snippet(n, letter_trigger(n), f"<p>第 {n} 条</p>{content}", f"描述 {n}")
                    for n in range(count)]
        desktop.store_snippets(snippets)
        driver = self.open_page()
        driver.wait_until("return document.querySelectorAll('.snippet-card').length > 0",
                          "the cards", timeout=60)

        driver.command("POST", "/timeouts", {"script": 120_000})
        name, responses, text, again = driver.execute_async(READ_LONG_ANSWER)
        self.assertTrue(name, "the first response names the answer")
        self.assertEqual(json.loads(text), snippets)
        self.assertEqual(responses[0], [200, SHARE_BYTES])
        self.assertEqual([status for status, _ in responses[1:-1]], [200] * (len(responses) - 2))
        self.assertEqual(responses[-1], [204, 0], "the end is told when nothing is left")
        self.assertGreaterEqual(len(responses), 4)
        self.assertEqual(again, 404, "an answer read to its end is forgotten")
        self.assertEqual(driver.execute_async(
            "const done = arguments[arguments.length - 1];"
            "fetch('quillet://localhost/rest/x1', {method: 'POST'}).then(r => done(r.status))"), 404)

        # The page's own list: the newest first, and at the bottom the oldest.
        first_card = "return document.querySelector('.snippet-card').innerText"
        self.assertIn(letter_trigger(count - 1), driver.execute(first_card))
        driver.execute("window.scrollTo(0, document.documentElement.scrollHeight)")
        oldest = snippets[0]["id"]
        driver.wait_until(f"return document.querySelector('.snippet-card[data-id=\"{oldest}\"]')"
                          " !== null", "the oldest card at the bottom", timeout=30)
        desktop.capture("long-answer-bottom.png", desktop.main_window())

    def test_a_new_document_forgets_the_rest_it_did_not_ask_for(self):
        desktop = self.desktop
        content = "<p>" + "x" * 2000 + "</p>"
        desktop.store_snippets([stored_snippet(n, letter_trigger(n), content) for n in range(3_000)])
        driver = self.open_page()
        name = driver.execute_async(
            "const done = arguments[arguments.length - 1];"
            "fetch('quillet://localhost/ipc/get_snippets', {method: 'POST', body: '{}'})"
            ".then(async r => { await r.arrayBuffer(); done(r.headers.get('X-Quillet-Rest')) })")
        self.assertTrue(name)
        page = driver.execute("return location.href")
        driver.navigate(page)
        driver.wait_until("return document.readyState === 'complete'", "the page again")
        self.assertEqual(driver.execute_async(
            "const done = arguments[arguments.length - 1];"
            f"fetch('quillet://localhost/rest/{name}', {{method: 'POST'}}).then(r => done(r.status))"),
            404)


if __name__ == "__main__":
    unittest.main(verbosity=2)
