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
    style and layout), the longest gap between two frames (drawing included), and the processor
    time that the program's processes spent per frame (which a busy machine does not stretch).
The time figures drive the page through WebKitWebDriver, in a run of their own. The machine's
load average is printed with them: drawing is done in software and slows with a busy machine.

Usage: /usr/bin/python3 bench/shell_figures.py [runs] [--snippets=N,...] [--memory-only]
[--mappings[=N]] [--variant=NAME:K=V,K=V ...] [NAME=VALUE ...] (after scripts/build). The
NAME=VALUE arguments are extra environment variables for the program; QUILLET_PROGRAM names
another build of the program to measure (an older one, to compare). With --snippets, each
--variant is measured beside the program as built, their runs taking turns: the program with
the variant's variables added (QUILLET_PROGRAM among them names its program). --memory-only
leaves out the time figures of --snippets;
--mappings prints what holds the memory: each process's N largest mappings (25 by default) in
PSS alone, a library by its file's name, memory of no file by its kind or its permissions
("[anon rw-p]"), hidden (and, with --snippets, hidden again) in the last run.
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
from quillet_desktop import (QuilletDesktop, letter_trigger,  # noqa: E402
                             stored_snippet)

MAPPINGS = next((int(a.split("=", 1)[1]) if "=" in a else 25
                 for a in sys.argv[1:] if a.startswith("--mappings")), 0)
MEMORY_ONLY = "--memory-only" in sys.argv[1:]
SNIPPET_COUNTS = next(([int(n) for n in a.split("=", 1)[1].split(",")]
                       for a in sys.argv[1:] if a.startswith("--snippets=")), None)
EXTRA_ENV = dict(a.split("=", 1) for a in sys.argv[1:] if "=" in a and not a.startswith("--"))
if "QUILLET_PROGRAM" in os.environ:
    EXTRA_ENV.setdefault("QUILLET_PROGRAM", os.environ["QUILLET_PROGRAM"])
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


def process_stats():
    """Every process's pid and the fields of its stat after the command's closing parenthesis:
    state, ppid, pgrp, ..."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        yield int(entry), stat[stat.rindex(")") + 2:].split()


def process_group(leader):
    """Every process of the leader's group: the program starts WebKit's processes in its own."""
    return [pid for pid, fields in process_stats() if int(fields[2]) == leader]


def descendants(root):
    """The process and every process below it."""
    children = collections.defaultdict(list)
    for pid, fields in process_stats():
        children[int(fields[1])].append(pid)
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children[pid])
    return found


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
    return sum(wake_ups_by_thread(before, after).values())


def wake_ups_by_thread(before, after):
    return {thread: count - before.get(thread, 0) for thread, count in after.items()
            if count > before.get(thread, 0)}


def thread_names(pids):
    """Each thread's process and thread name, as "process/thread"."""
    names = {}
    for pid in pids:
        try:
            process = Path(f"/proc/{pid}/comm").read_text().strip()
            for comm in Path(f"/proc/{pid}/task").glob("*/comm"):
                names[comm.parent.name] = f"{process}/{comm.read_text().strip()}"
        except OSError:
            pass
    return names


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


def mapping_name(header):
    """What a mapping of smaps is: its file (a library by its name), or for memory of no file
    its kind ([heap], [stack]) or, for plain anonymous memory, its permissions."""
    fields = header.split(None, 5)
    path = fields[5].strip() if len(fields) > 5 else ""
    if not path:
        return f"[anon {fields[1]}]"
    if path.startswith("/") and not path.startswith(("/memfd:", "/dev/", "/SYSV")):
        return Path(path.removesuffix(" (deleted)")).name
    return path


def resident_pages(pid):
    """The physical page numbers behind every resident page of the process, one per mapping,
    each with the name of its mapping."""
    frames = []
    ranges = []
    with open(f"/proc/{pid}/smaps") as smaps:
        current = None
        for line in smaps:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                start, end = (int(x, 16) for x in head.split("-"))
                current = (start, end, mapping_name(line))
            elif head == "Rss:" and int(line.split()[1]) > 0:
                ranges.append(current)
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for start, end, name in ranges:
            pagemap.seek(start // PAGE * 8)
            entries = pagemap.read((end - start) // PAGE * 8)
            for (entry,) in struct.iter_unpack("<Q", entries):
                if entry >> 63:
                    frames.append((entry & ((1 << 55) - 1), name))
    return frames


def pss_alone_by_mapping_kib(pids):
    """PSS as if no process outside the program shared its pages: each resident page divided
    among the program's own processes only. Unlike the kernel's PSS, this does not fall when
    other WebKit or GTK programs on the machine map the same library pages. By process, then by
    mapping name. Needs root."""
    frames = {}
    for pid in pids:
        try:
            frames[pid] = resident_pages(pid)
        except OSError:  # a process that ended meanwhile
            pass
    sharers = collections.Counter(f for per_process in frames.values() for f, _ in per_process)
    alone = {}
    for pid, per_process in frames.items():
        by_mapping = collections.Counter()
        for frame, name in per_process:
            by_mapping[name] += PAGE / 1024 / sharers[frame]
        alone[pid] = by_mapping
    return alone


def pss_alone_kib(pids):
    """Total PSS alone (see pss_alone_by_mapping_kib) by process."""
    return {pid: sum(by_mapping.values())
            for pid, by_mapping in pss_alone_by_mapping_kib(pids).items()}


def process_names(pids):
    names = {}
    for pid in pids:
        try:
            names[pid] = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            pass
    return names


def mappings_table(pids, most=MAPPINGS):
    """The largest mappings (PSS alone, MiB) of each of the program's processes, as lines."""
    names = process_names(pids)
    lines = []
    for pid, by_mapping in pss_alone_by_mapping_kib(pids).items():
        total = sum(by_mapping.values()) / 1024
        lines.append(f"    {names.get(pid, pid)} ({pid}): {total:.1f} MiB")
        shown = by_mapping.most_common(most)
        rest = total - sum(kib for _, kib in shown) / 1024
        lines.extend(f"      {kib / 1024:7.2f}  {name}" for name, kib in shown)
        lines.append(f"      {rest:7.2f}  (the rest)")
    return "\n".join(lines)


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
    desktop = prepared_desktop(EXTRA_ENV, SNIPPETS)
    try:
        program, loaded = started_with_page(desktop, desktop.start_program)
        time.sleep(4)  # let the page settle in the tray before measuring memory
        pids = process_group(program.pid)
        names = {pid: Path(f"/proc/{pid}/comm").read_text().strip() for pid in pids}
        alone = pss_alone_kib(pids)
        figures = Figures(loaded * 1000,
                          {names[pid]: pss_kib(pid) / 1024 for pid in pids},
                          {names[pid]: alone[pid] / 1024 for pid in pids})
        figures.rss = {names[pid]: rss_kib(pid) / 1024 for pid in pids}
        if MAPPINGS:
            figures.mappings = mappings_table(pids)
        if not idle:
            return figures
        time.sleep(IDLE_SETTLE_SECONDS)  # what follows the page's load has died down by then
        ticks, switches = cpu_ticks(pids), wake_ups(pids)
        time.sleep(IDLE_SECONDS)
        scale = 60 / IDLE_SECONDS
        figures.idle_cpu_ms = (cpu_ticks(pids) - ticks) * 1000 / TICKS * scale
        woken = wake_ups_by_thread(switches, wake_ups(pids))
        figures.idle_wake_ups = sum(woken.values()) * scale
        names = thread_names(pids)
        figures.woken_threads = sorted(((names.get(thread, thread), count * scale)
                                        for thread, count in woken.items()),
                                       key=lambda named: -named[1])
        return figures
    finally:
        desktop.close()


class Figures:
    def __init__(self, loaded_ms, pss, pss_alone):
        self.loaded_ms = loaded_ms
        self.pss = pss  # MiB per process name
        self.pss_alone = pss_alone

        self.rss = {}
        self.mappings = ""
        self.idle_cpu_ms = 0.0
        self.idle_wake_ups = 0.0
        self.woken_threads = []  # (process/thread, wake-ups per 60 s), the most woken first

    def line(self):
        return (f"page loaded {self.loaded_ms:6.0f} ms   PSS {sum(self.pss.values()):6.1f} MiB"
                f"   alone {sum(self.pss_alone.values()):6.1f} MiB   "
                + "  ".join(f"{name} {mib:.1f}" for name, mib in self.pss_alone.items())
                + f"\n    idle: {self.idle_cpu_ms:5.0f} ms CPU and {self.idle_wake_ups:6.0f} "
                f"wake-ups per 60 s, RSS {sum(self.rss.values()):6.1f} MiB   "
                + "  ".join(f"{name} {mib:.1f}" for name, mib in self.rss.items())
                + "\n    woken threads: " + ", ".join(f"{name} {count:.0f}"
                                                  for name, count in self.woken_threads[:8]))


def bench_snippets(count):
    """A stored list as a user's might be: letter triggers, a short tag, a few lines of HTML."""
    return [stored_snippet(i, letter_trigger(i),
                           f"<p>您好，这是第 {i} 条片段。</p><p>Thank you for your message; "
                           f"we will reply within <b>two working days</b>.</p>"
                           f"<p>Best regards,<br>Quillet</p>", f"常用回复 {i}")
            for i in range(count)]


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


def prepared_desktop(env, snippets):
    """A desktop with the stored snippets, for the program of `env` (QUILLET_PROGRAM, else this
    build's) with `env` added to its environment."""
    desktop = QuilletDesktop()
    desktop.session.env.update(env)
    if "QUILLET_PROGRAM" in env:
        desktop.program = Path(env["QUILLET_PROGRAM"])
    desktop.store_snippets(snippets)
    return desktop


def memory_run(count, env):
    """Start to page loaded (ms) and total PSS alone (MiB) hidden, shown and hidden again, with
    `count` snippets stored, and with --mappings the largest mappings of each process hidden and
    hidden again."""
    desktop = prepared_desktop(env, bench_snippets(count))
    try:
        program, loaded = started_with_page(desktop, desktop.start_program)
        hidden = settled_pss_alone(program.pid)
        tables = [mappings_table(process_group(program.pid))] if MAPPINGS else []
        window = desktop.show_main_window()
        shown = settled_pss_alone(program.pid)
        desktop.send_close_request(window)
        hidden_again = settled_pss_alone(program.pid)
        if MAPPINGS:
            tables.append(mappings_table(process_group(program.pid)))
        return MemoryFigures(loaded * 1000, hidden, shown, hidden_again, tables)
    finally:
        desktop.close()


class MemoryFigures:
    def __init__(self, loaded_ms, hidden, shown, hidden_again, tables):
        self.loaded_ms = loaded_ms
        self.hidden = hidden
        self.shown = shown
        self.hidden_again = hidden_again
        self.tables = tables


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


def time_run(count, env, repeats=5):
    """Median ms from the list's answer to the first cards laid out and painted; the longest
    work of a frame, the longest and the median frame (ms) and the frame count while scrolling
    the whole list; in the shown window."""
    desktop = prepared_desktop(env, bench_snippets(count))
    try:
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
        processes = descendants(driver.driver.pid)
        before = cpu_ticks(processes)
        work, longest, median_frame, frames = driver.execute_async(SCROLL_SCRIPT, timeout=300)
        cpu_per_frame = ((cpu_ticks(processes) - before) * 1000 / TICKS / frames
                         if frames else 0.0)
        return (statistics.median(f[0] for f in first_cards),
                statistics.median(f[1] for f in first_cards), work, longest, median_frame, frames,
                cpu_per_frame)
    finally:
        desktop.close()


def median_of(figures, field):
    return statistics.median(getattr(f, field) for f in figures)


def list_figures(counts, runs, variants):
    """Each variant's figures for each count; the variants' runs take turns, so that a change of
    the machine's load falls on all of them alike."""
    rows = []
    for count in counts:
        memory = {name: [] for name, _ in variants}
        for _ in range(runs):
            for name, env in variants:
                memory[name].append(memory_run(count, env))
        for name, env in variants:
            figures = memory[name]
            hidden, shown, hidden_again, loaded = (median_of(figures, field) for field in (
                "hidden", "shown", "hidden_again", "loaded_ms"))
            print(f"{count:6d} snippets, {name}: PSS alone hidden {hidden:6.1f} MiB, shown "
                  f"{shown:6.1f} MiB, hidden again {hidden_again:6.1f} MiB ("
                  + ", ".join(f"{f.hidden:.1f}/{f.shown:.1f}/{f.hidden_again:.1f}" for f in figures)
                  + f"); start to page loaded {loaded:.0f} ms; load average "
                  f"{os.getloadavg()[0]:.0f}", flush=True)
            if MAPPINGS:
                tables = figures[-1].tables
                print(f"  the last run's largest mappings, hidden (PSS alone, MiB):\n{tables[0]}\n"
                      f"  and hidden again:\n{tables[1]}", flush=True)
            times = None
            if not MEMORY_ONLY:
                laid_out, painted, work, longest, median_frame, frames, cpu = time_run(count, env)
                times = (laid_out, painted, work, longest, cpu)
                print(f"{count:6d} snippets, {name}: first cards laid out {laid_out:6.1f} ms, "
                      f"painted {painted:6.1f} ms; scrolling: longest frame work {work:5.1f} ms, "
                      f"longest frame {longest:5.1f} ms, median {median_frame:4.1f} ms, {cpu:5.1f} "
                      f"ms processor time a frame ({frames} frames); load average "
                      f"{os.getloadavg()[0]:.0f}", flush=True)
            rows.append((name, count, hidden, shown, hidden_again, loaded, times,
                         os.getloadavg()[0]))
    print()
    print("| variant | snippets | hidden (MiB) | shown (MiB) | hidden again (MiB) "
          "| start to page loaded (ms) | first cards laid out (ms) | first cards painted (ms) "
          "| longest frame work scrolling (ms) | longest frame scrolling (ms) "
          "| processor time a scrolled frame (ms) | load average |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, count, hidden, shown, hidden_again, loaded, times, load in rows:
        timed = "| – " * 5 if times is None else "".join(f"| {t:.0f} " for t in times)
        print(f"| {name} | {count:,} | {hidden:.1f} | {shown:.1f} | {hidden_again:.1f} "
              f"| {loaded:.0f} {timed}| {load:.0f} |")


def variants_asked():
    """The program as built (with the NAME=VALUE arguments) and each --variant=NAME:K=V,K=V."""
    variants = [("as built", dict(EXTRA_ENV))]
    for argument in sys.argv[1:]:
        if argument.startswith("--variant="):
            name, _, settings = argument.split("=", 1)[1].partition(":")
            env = dict(EXTRA_ENV)
            env.update(setting.split("=", 1) for setting in settings.split(",") if setting)
            variants.append((name, env))
    return variants


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 5
    if SNIPPET_COUNTS:
        list_figures(SNIPPET_COUNTS, runs, variants_asked())
        return
    one_run(idle=False)  # warm the caches once
    figures = []
    for _ in range(runs):
        figures.append(one_run())
        print(figures[-1].line())
        if figures[-1].mappings:
            print(f"  largest mappings (PSS alone, MiB):\n{figures[-1].mappings}")
    print(f"median of {runs}: page loaded "
          f"{statistics.median(f.loaded_ms for f in figures):.0f} ms, total PSS "
          f"{statistics.median(sum(f.pss.values()) for f in figures):.1f} MiB, alone "
          f"{statistics.median(sum(f.pss_alone.values()) for f in figures):.1f} MiB; idle "
          f"{statistics.median(f.idle_cpu_ms for f in figures):.0f} ms CPU and "
          f"{statistics.median(f.idle_wake_ups for f in figures):.0f} wake-ups per 60 s, RSS "
          f"{statistics.median(sum(f.rss.values()) for f in figures):.1f} MiB")


if __name__ == "__main__":
    main()
