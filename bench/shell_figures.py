#!/usr/bin/env python3
"""Figures of the whole program, measured on a private desktop (not a test):

  - start to page loaded: from exec of the program until its page, with the window hidden, first
    asks for the snippet list (the first read of snippets.json: the program itself only reads
    the file for an expansion);
  - memory hidden in the tray: the PSS of the program and every process it started (WebKit's
    web and network processes), a few seconds after the page loaded; beside the kernel's PSS,
    "alone" divides each page among the program's own processes only, so the figure does not
    depend on what else runs on the machine (per-process figures are the alone ones);
  - idling in the tray: the CPU time that the program and its processes use in IDLE seconds
    (60 unless QUILLET_IDLE_SECONDS says otherwise) from 20 s after the page loaded, scaled to
    60 s; the
    thread wake-ups (context switches) in that time; and their resident memory (RSS) then.

With --snippets=2,1000,10000 the figures are taken for each of these snippet counts (a stored
list of that many snippets), and for each also:
  - memory hidden, shown and hidden again: total PSS "alone" once the list has settled in the
    hidden window, after the tray's "主界面" has shown it, and after its close box has hidden it;
  - first cards laid out and painted: in the shown window, from the moment the list's answer
    arrives in the page until the first cards are in the document and laid out (the page's own
    work: reading the answer, ordering, rendering), and until the frame with them has been drawn
    (a second copy of the page, loaded into a frame with a probe that runs before the page's own
    script and hands the answer over once the copy has drawn itself without it);
  - scrolling: while a script scrolls the shown list from top to bottom, a screen height a frame,
    the longest work of a frame before drawing (the page's scroll handling and rendering, with
    style and layout) and the longest gap between two frames (drawing included).
The time figures drive the page through WebKitWebDriver, in a run of their own. The machine's
load average is printed with them: drawing is done in software and slows with a busy machine.

Usage: /usr/bin/python3 bench/shell_figures.py [runs] [--snippets=N,...] [NAME=VALUE ...]
(after scripts/build). The NAME=VALUE arguments are extra environment variables for the program;
QUILLET_PROGRAM names another build of the program to measure (an older one, to compare).
"""
import collections
import ctypes
import os
import statistics
import struct
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
os.environ.setdefault("QUILLET_BUILD_DIR", str(ROOT / "build"))
sys.path.insert(0, str(ROOT / "tests" / "e2e" / "app"))
from quillet_desktop import QuilletDesktop  # noqa: E402

SNIPPET_COUNTS = next(([int(n) for n in a.split("=", 1)[1].split(",")]
                       for a in sys.argv[1:] if a.startswith("--snippets=")), None)
EXTRA_ENV = dict(a.split("=", 1) for a in sys.argv[2:] if not a.startswith("--"))
PAGE = os.sysconf("SC_PAGE_SIZE")
TICKS = os.sysconf("SC_CLK_TCK")
IDLE_SECONDS = float(os.environ.get("QUILLET_IDLE_SECONDS", "60"))
IDLE_SETTLE_SECONDS = 15
IN_CLOSE_NOWRITE = 0x10
# A user's few snippets, so that the file is there before the start and its first read is the
# page's.
SNIPPETS = [{"id": f"170000000{n}000-000{n}", "trigger": f"t{n}", "content": f"snippet {n}",
             "tag": "", "created_at": f"170000000{n}", "updated_at": f"170000000{n}"}
            for n in range(3)]


class FirstRead:
    """Tells when a file is first closed after reading (inotify)."""

    def __init__(self, path):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, str(path).encode(),
                                                      IN_CLOSE_NOWRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def happened(self):
        try:
            return bool(os.read(self.fd, 4096))
        except BlockingIOError:
            return False

    def close(self):
        os.close(self.fd)


def process_group(leader):
    """Every process of the leader's group: the program starts WebKit's processes in its own."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        # The fields after the command's closing parenthesis: state, ppid, pgrp, ...
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == leader:
            members.append(int(entry))
    return members


def cpu_ticks(pids):
    """User and system time of the processes, every thread included."""
    total = 0
    for pid in pids:
        try:
            stat = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total


def wake_ups(pids):
    """Context switches of every thread of the processes, by thread."""
    counts = {}
    for pid in pids:
        for status in Path(f"/proc/{pid}/task").glob("*/status"):
            try:
                for line in status.read_text().splitlines():
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        counts[status.parent.name] = counts.get(status.parent.name, 0) + int(
                            line.split()[1])
            except OSError:
                pass
    return counts


def wake_ups_since(before, after):
    """A thread that ended meanwhile takes its count with it: only what was added counts."""
    return sum(max(0, count - before.get(thread, 0)) for thread, count in after.items())


def rss_kib(pid):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def pss_kib(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def resident_pages(pid):
    """The physical page numbers behind every resident page of the process, one per mapping."""
    frames = []
    ranges = []
    with open(f"/proc/{pid}/smaps") as smaps:
        current = None
        for line in smaps:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                start, end = (int(x, 16) for x in head.split("-"))
                current = (start, end)
            elif head == "Rss:" and int(line.split()[1]) > 0:
                ranges.append(current)
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for start, end in ranges:
            pagemap.seek(start // PAGE * 8)
            entries = pagemap.read((end - start) // PAGE * 8)
            for (entry,) in struct.iter_unpack("<Q", entries):
                if entry >> 63:
                    frames.append(entry & ((1 << 55) - 1))
    return frames


def pss_alone_kib(pids):
    """PSS as if no process outside the program shared its pages: each resident page divided
    among the program's own processes only. Unlike the kernel's PSS, this does not fall when
    other WebKit or GTK programs on the machine map the same library pages. Needs root."""
    frames = {pid: resident_pages(pid) for pid in pids}
    sharers = collections.Counter(f for per_process in frames.values() for f in per_process)
    return {pid: sum(1 / sharers[f] for f in per_process) * PAGE / 1024
            for pid, per_process in frames.items()}


def started_with_page(desktop, start):
    """Starts the program with `start`; answers what `start` gave and the seconds until the page
    first read the stored list, the sign that it has loaded."""
    first_read = FirstRead(desktop.snippets_file)
    try:
        started = time.monotonic()
        program = start()
        while not first_read.happened():
            if hasattr(program, "running") and not program.running():
                raise RuntimeError("the program ended before its page loaded\n"
                                   + desktop.program_output())
            if time.monotonic() - started > 60:
                raise RuntimeError("the page did not load within 60 s")
            time.sleep(0.005)
        return program, time.monotonic() - started
    finally:
        first_read.close()


def one_run(idle=True):
    desktop = QuilletDesktop()
    try:
        desktop.session.env.update(EXTRA_ENV)
        if "QUILLET_PROGRAM" in os.environ:
            desktop.program = Path(os.environ["QUILLET_PROGRAM"])
        desktop.store_snippets(SNIPPETS)
        program, loaded = started_with_page(desktop, desktop.start_program)
        time.sleep(4)  # let the page settle in the tray before measuring memory
        pids = process_group(program.pid)
        names = {pid: Path(f"/proc/{pid}/comm").read_text().strip() for pid in pids}
        alone = pss_alone_kib(pids)
        figures = Figures(loaded * 1000,
                          {names[pid]: pss_kib(pid) / 1024 for pid in pids},
                          {names[pid]: alone[pid] / 1024 for pid in pids})
        figures.rss = {names[pid]: rss_kib(pid) / 1024 for pid in pids}
        if not idle:
            return figures
        time.sleep(IDLE_SETTLE_SECONDS)  # what follows the page's load has died down by then
        ticks, switches = cpu_ticks(pids), wake_ups(pids)
        time.sleep(IDLE_SECONDS)
        scale = 60 / IDLE_SECONDS
        figures.idle_cpu_ms = (cpu_ticks(pids) - ticks) * 1000 / TICKS * scale
        figures.idle_wake_ups = wake_ups_since(switches, wake_ups(pids)) * scale
        return figures
    finally:
        desktop.close()


class Figures:
    def __init__(self, loaded_ms, pss, pss_alone):
        self.loaded_ms = loaded_ms
        self.pss = pss  # MiB per process name
        self.pss_alone = pss_alone

        self.rss = {}
        self.idle_cpu_ms = 0.0
        self.idle_wake_ups = 0.0

    def line(self):
        return (f"page loaded {self.loaded_ms:6.0f} ms   PSS {sum(self.pss.values()):6.1f} MiB"
                f"   alone {sum(self.pss_alone.values()):6.1f} MiB   "
                + "  ".join(f"{name} {mib:.1f}" for name, mib in self.pss_alone.items())
                + f"\n    idle: {self.idle_cpu_ms:5.0f} ms CPU and {self.idle_wake_ups:6.0f} "
                f"wake-ups per 60 s, RSS {sum(self.rss.values()):6.1f} MiB   "
                + "  ".join(f"{name} {mib:.1f}" for name, mib in self.rss.items()))


def bench_snippets(count):
    """A stored list as a user's might be: letter triggers, a short tag, a few lines of HTML."""
    def letters(number):
        word = ""
        while True:
            number, digit = divmod(number, 26)
            word = chr(97 + digit) + word
            if number == 0:
                return "q" + word
    snippets = []
    for i in range(count):
        seconds = str(1_700_000_000 + i)
        snippets.append({
            "id": f"{seconds}000-{i % 10000:04d}", "trigger": letters(i), "tag": f"常用回复 {i}",
            "content": (f"<p>您好，这是第 {i} 条片段。</p><p>Thank you for your message; "
                        f"we will reply within <b>two working days</b>.</p>"
                        f"<p>Best regards,<br>Quillet</p>"),
            "created_at": seconds, "updated_at": seconds})
    return snippets


def settled_pss_alone(leader, most=60.0):
    """Total PSS alone (MiB) once it has changed by less than 1 MiB over two seconds."""
    history = []
    deadline = time.monotonic() + most
    while True:
        total = sum(pss_alone_kib(process_group(leader)).values()) / 1024
        history.append(total)
        if (len(history) >= 3 and max(history[-3:]) - min(history[-3:]) < 1.0) \
                or time.monotonic() > deadline:
            return total
        time.sleep(1)


def memory_run(count):
    """Total PSS alone (MiB) hidden, shown and hidden again, with `count` snippets stored."""
    desktop = QuilletDesktop()
    try:
        desktop.session.env.update(EXTRA_ENV)
        desktop.store_snippets(bench_snippets(count))
        program, _ = started_with_page(desktop, desktop.start_program)
        hidden = settled_pss_alone(program.pid)
        window = desktop.show_main_window()
        shown = settled_pss_alone(program.pid)
        desktop.send_close_request(window)
        hidden_again = settled_pss_alone(program.pid)
        return hidden, shown, hidden_again
    finally:
        desktop.close()


# Runs inside the second copy of the page before the page's own script: notes when the list's
# answer has been read and when the first frame with cards has been drawn.
FIRST_CARDS_PROBE = """
(() => {
  const figures = (window.__figures = {})
  const realFetch = window.fetch.bind(window)
  window.fetch = async (input, init) => {
    const response = await realFetch(input, init)
    if (!String(input).endsWith('/ipc/get_snippets')) return response
    const body = await response.text()
    // The list arrives at a page that has drawn itself, as it does at the program's start.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
    await new Promise((resolve) => setTimeout(resolve, 200))
    figures.answer = performance.now()
    return new Response(body, { status: response.status, headers: response.headers })
  }
  new MutationObserver(() => {
    if (figures.laidOut !== undefined || !document.querySelector('.snippet-card')) return
    void document.body.offsetHeight
    figures.laidOut = performance.now()
    requestAnimationFrame(() => requestAnimationFrame(() => { figures.painted = performance.now() }))
  }).observe(document, { childList: true, subtree: true })
})()
"""

FIRST_CARDS_SCRIPT = """
const done = arguments[arguments.length - 1]
const probe = arguments[0]
;(async () => {
  const html = await (await fetch('quillet://localhost/index.html')).text()
  const frame = document.createElement('iframe')
  frame.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh;border:0;z-index:10000;background:#fff'
  document.body.append(frame)
  const copy = frame.contentDocument
  copy.open()
  copy.write(html.replace('<head>', '<head><script>' + probe + '<' + '/script>'))
  copy.close()
  const started = performance.now()
  while (frame.contentWindow.__figures?.painted === undefined) {
    if (performance.now() - started > 60000) throw new Error('no cards within 60 s')
    await new Promise((resolve) => setTimeout(resolve, 20))
  }
  const figures = frame.contentWindow.__figures
  frame.remove()
  return [figures.laidOut - figures.answer, figures.painted - figures.answer]
})().then(done, (error) => done('error: ' + error))
"""

SCROLL_SCRIPT = """
const done = arguments[arguments.length - 1]
;(async () => {
  const realFrame = window.requestAnimationFrame.bind(window)
  const frame = () => new Promise((resolve) => realFrame(resolve))
  // The page's frame callbacks, timed with the rendering they start and the layout it needs.
  let longestWork = 0
  window.requestAnimationFrame = (callback) => realFrame((time) => {
    const started = performance.now()
    callback(time)
    queueMicrotask(() => {
      void document.body.offsetHeight
      longestWork = Math.max(longestWork, performance.now() - started)
    })
  })
  window.scrollTo(0, 0)
  await frame()
  await frame()
  let last = performance.now()
  const gaps = []
  while (window.scrollY + window.innerHeight < document.documentElement.scrollHeight - 1 && gaps.length < 2000) {
    window.scrollBy(0, window.innerHeight)
    await frame()
    const now = performance.now()
    gaps.push(now - last)
    last = now
  }
  window.scrollTo(0, 0)
  window.requestAnimationFrame = realFrame
  gaps.sort((a, b) => a - b)
  return [longestWork, gaps.at(-1) ?? 0, gaps[Math.floor(gaps.length / 2)] ?? 0, gaps.length]
})().then(done, (error) => done('error: ' + error))
"""


def time_run(count, repeats=5):
    """Median ms from the list's answer to the first cards laid out and painted; the longest
    work of a frame, the longest and the median frame (ms) and the frame count while scrolling
    the whole list; in the shown window."""
    desktop = QuilletDesktop()
    try:
        desktop.session.env.update(EXTRA_ENV)
        desktop.store_snippets(bench_snippets(count))
        driver, _ = started_with_page(desktop, desktop.start_with_webdriver)
        driver.command("POST", "/timeouts", {"script": 300_000})
        desktop.show_main_window()
        driver.wait_until("return document.querySelectorAll('.snippet-card').length > 0 || "
                          "document.querySelector('main p') !== null", "the list", timeout=60)
        first_cards = []
        for _ in range(repeats):
            answer = driver.execute_async(FIRST_CARDS_SCRIPT, FIRST_CARDS_PROBE, timeout=300)
            if isinstance(answer, str):
                raise RuntimeError(answer)
            first_cards.append(answer)
        scrolling = driver.execute_async(SCROLL_SCRIPT, timeout=300)
        return (statistics.median(f[0] for f in first_cards),
                statistics.median(f[1] for f in first_cards), *scrolling)
    finally:
        desktop.close()


def list_figures(counts, runs):
    rows = []
    for count in counts:
        memory = [memory_run(count) for _ in range(runs)]
        hidden, shown, hidden_again = (statistics.median(m[i] for m in memory) for i in range(3))
        print(f"{count:6d} snippets: PSS alone hidden {hidden:6.1f} MiB, shown {shown:6.1f} MiB, "
              f"hidden again {hidden_again:6.1f} MiB", flush=True)
        laid_out, painted, work, longest, median_frame, frames = time_run(count)
        load = os.getloadavg()[0]
        rows.append((count, hidden, shown, hidden_again, laid_out, painted, work, longest, load))
        print(f"{count:6d} snippets: first cards laid out {laid_out:6.1f} ms, painted "
              f"{painted:6.1f} ms; scrolling: longest frame work {work:5.1f} ms, longest frame "
              f"{longest:5.1f} ms, median {median_frame:4.1f} ms ({frames} frames); "
              f"load average {load:.0f}", flush=True)
    print()
    print("| snippets | hidden (MiB) | shown (MiB) | hidden again (MiB) | first cards laid out (ms) "
          "| first cards painted (ms) | longest frame work scrolling (ms) "
          "| longest frame scrolling (ms) | load average |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for count, hidden, shown, hidden_again, laid_out, painted, work, longest, load in rows:
        print(f"| {count:,} | {hidden:.1f} | {shown:.1f} | {hidden_again:.1f} | {laid_out:.0f} "
              f"| {painted:.0f} | {work:.0f} | {longest:.0f} | {load:.0f} |")


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 5
    if SNIPPET_COUNTS:
        list_figures(SNIPPET_COUNTS, runs)
        return
    one_run(idle=False)  # warm the caches once
    figures = []
    for _ in range(runs):
        figures.append(one_run())
        print(figures[-1].line())
    print(f"median of {runs}: page loaded "
          f"{statistics.median(f.loaded_ms for f in figures):.0f} ms, total PSS "
          f"{statistics.median(sum(f.pss.values()) for f in figures):.1f} MiB, alone "
          f"{statistics.median(sum(f.pss_alone.values()) for f in figures):.1f} MiB; idle "
          f"{statistics.median(f.idle_cpu_ms for f in figures):.0f} ms CPU and "
          f"{statistics.median(f.idle_wake_ups for f in figures):.0f} wake-ups per 60 s, RSS "
          f"{statistics.median(sum(f.rss.values()) for f in figures):.1f} MiB")


if __name__ == "__main__":
    main()
