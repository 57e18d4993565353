#!/usr/bin/env python3
"""Figures of the Windows program's page host, measured under Wine (not a test):

  - idle in the tray with no page window open: the resident memory of quillet.exe (RSS, and of
    it the private part, RssAnon: Wine's DLLs are files shared by every process), and the
    processor time it uses in IDLE seconds (60 unless QUILLET_IDLE_SECONDS says otherwise),
    from 15 s after its start; with --after-page also once its page has been opened and its
    window closed again (the server then serves on, idle);
  - get_snippets in the page: with 10,000 stored snippets, the time from the page's request to
    its parsed answer, in Linux Chromium on the address quillet.exe opened, and the same in the
    Linux program's own page (WebKitGTK on its scheme) for comparison: the median of RUNS calls.

Usage: /usr/bin/python3 bench/windows_page_figures.py [--after-page] [--runs=N] [--only=linux|windows]
(after scripts/build windows, and scripts/build for the Linux figure). QUILLET_PROGRAM names
another quillet.exe to measure (an older one, to compare); it skips the page figures.
"""
import json
import os
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e" / "windows"))
sys.path.insert(0, str(ROOT / "tests" / "e2e" / "app"))
from wine_session import WineSession  # noqa: E402
from harness import wait_for  # noqa: E402
from webdriver import chromium_webdriver  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
IDLE_SECONDS = float(os.environ.get("QUILLET_IDLE_SECONDS", "60"))
SETTLE_SECONDS = 15
COUNT = 10_000
RUNS = next((int(a.split("=", 1)[1]) for a in sys.argv[1:] if a.startswith("--runs=")), 20)
AFTER_PAGE = "--after-page" in sys.argv[1:]
ONLY = next((a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--only=")), None)
PROGRAM = Path(os.environ.get("QUILLET_PROGRAM",
                              ROOT / "build-windows" / "src" / "lib" / "quillet.exe"))

# The page's own request, timed in the page: the bridge's key is in the tab's session storage.
TIMED_CALL = """
const done = arguments[arguments.length - 1];
const url = arguments[0];
const key = sessionStorage.getItem('quillet_key');
const headers = {'Content-Type': 'application/json'};
if (key) headers['X-Quillet-Key'] = key;
(async () => {
  const times = [];
  for (let i = 0; i < arguments[1]; i++) {
    const start = performance.now();
    const answer = await (await fetch(url, {method: 'POST', headers, body: '{}'})).json();
    times.push(performance.now() - start);
    if (answer.length !== arguments[2]) { done('wrong answer: ' + answer.length); return; }
  }
  done(times);
})();
"""


def stored_snippet(number: int) -> dict:
    seconds = str(1_700_000_000 + number)
    return {"id": f"{seconds}000-{number:04d}", "trigger": f"t{number}",
            "content": f"<p>snippet {number} <b>bold</b></p>", "tag": f"描述 {number}",
            "created_at": seconds, "updated_at": seconds}


def process_figures(pid: int) -> tuple[int, int, int]:
    """RSS and its private part in KiB, and processor ticks (user and system) of a process."""
    status = dict(line.split(":", 1) for line in Path(f"/proc/{pid}/status").read_text()
                  .splitlines() if ":" in line)
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(status["VmRSS"].split()[0]), int(status["RssAnon"].split()[0]),
            int(fields[11]) + int(fields[12]))


def idle_figures(pid: int, label: str) -> None:
    _, _, ticks_before = process_figures(pid)
    time.sleep(IDLE_SECONDS)
    rss, private, ticks_after = process_figures(pid)
    cpu_ms = (ticks_after - ticks_before) * 1000 / TICKS * 60 / IDLE_SECONDS
    print(f"{label}: RSS {rss / 1024:.1f} MiB (private {private / 1024:.1f} MiB), processor "
          f"{cpu_ms:.0f} ms per idle minute", flush=True)


def windows_figures() -> None:
    with WineSession() as s:
        opened = s.record_browser_addresses()
        data = s.roaming_folder / "com.quillet.app" / "snippets.json"
        data.parent.mkdir(parents=True, exist_ok=True)
        data.write_text(json.dumps([stored_snippet(n) for n in range(COUNT)], ensure_ascii=False),
                        encoding="utf-8")
        quillet = s.start_quillet(PROGRAM)
        time.sleep(SETTLE_SECONDS)
        idle_figures(quillet.pid, f"{PROGRAM.name} in the tray, no page opened yet")
        if "QUILLET_PROGRAM" in os.environ:
            return
        s.choose_tray_item("quillet.exe", 1, 3)
        address = wait_for(lambda: opened.exists() and opened.read_text().split(), "the address")[0]
        driver = chromium_webdriver(s, s.tmp / "chromium-profile")
        driver.navigate(address)
        driver.wait_until("return document.readyState === 'complete'", "the page to load")
        origin = address.split("/index.html")[0]
        times = driver.execute_async(TIMED_CALL, f"{origin}/ipc/get_snippets", RUNS, COUNT,
                                     timeout=600)
        print(f"get_snippets, {COUNT} snippets, Windows program in Chromium: median "
              f"{statistics.median(times):.1f} ms (min {min(times):.1f}, {RUNS} calls)", flush=True)
        if AFTER_PAGE:
            driver.navigate("about:blank")
            driver.close()
            time.sleep(SETTLE_SECONDS)
            idle_figures(quillet.pid, "quillet.exe after the page was opened and closed")


def linux_figures() -> None:
    os.environ.setdefault("QUILLET_BUILD_DIR", str(ROOT / "build"))
    from quillet_desktop import QuilletDesktop  # noqa: E402
    desktop = QuilletDesktop()
    try:
        desktop.store_snippets([stored_snippet(n) for n in range(COUNT)])
        driver = desktop.start_with_webdriver()
        driver.wait_until("return document.readyState === 'complete'", "the page to load")
        times = driver.execute_async(TIMED_CALL, "quillet://localhost/ipc/get_snippets", RUNS,
                                     COUNT, timeout=600)
        print(f"get_snippets, {COUNT} snippets, Linux program in its WebKit page: median "
              f"{statistics.median(times):.1f} ms (min {min(times):.1f}, {RUNS} calls)", flush=True)
    finally:
        desktop.close()


if __name__ == "__main__":
    print(f"load average {os.getloadavg()[0]:.1f}", flush=True)
    if ONLY != "linux":
        windows_figures()
    if ONLY != "windows" and "QUILLET_PROGRAM" not in os.environ:
        linux_figures()
