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
    60 s; the thread wake-ups (context switches) in that time; and their resident memory (RSS)
    then.

With --snippets=2,1000,10000 the figures are taken for each of these snippet counts (a stored
list of that many snippets; --content=2000 makes each snippet's content about that many bytes of
HTML, else it is a short letter of about 200 bytes), and for each also:
  - memory hidden, shown and hidden again: total PSS "alone" once the list has settled in the
    hidden window, after the tray's "主界面" has shown it, and after its close box has hidden it;
  - first cards shown: in the shown window, opened again, from the page's request for the list
    until the frame with the first cards has been drawn (the command's answer, its transfer into
    the page and the page's own work), and when the answer had arrived (the request's resource
    timing); the page's content policy allows no frame or script of the benchmark's own, so the
    probe is a script run through WebDriver once the page has loaded;
  - the main loop and the tray meanwhile: the longest delay of the program's main loop while
    those lists load (a timer of the program's that notes how late it runs, switched on by
    QUILLET_LOOP_PROBE), and the longest answer of the tray's menu to a host asking for its
    items (as a host does to open it) every 50 ms in the same time;
  - adding a snippet: add_snippet as the page calls it, until its answer, beside writing and
    flushing the bytes of the snippets file raw (over a copy of it in the same folder), with the
    longest main-loop delay while adding;
  - scrolling: while a script scrolls the shown list from top to bottom, a screen height a frame,
    the longest work of a frame before drawing (the page's scroll handling and rendering, with
    style and layout), the longest gap between two frames (drawing included), and the processor
    time that the program's processes spent per frame (which a busy machine does not stretch);
    --no-scrolling leaves it out (a long list takes minutes). --times-only leaves the memory out.
The time figures drive the page through WebKitWebDriver, in a run of their own. The machine's
load average is printed with them: drawing is done in software and slows with a busy machine.

Usage: /usr/bin/python3 bench/shell_figures.py [runs] [--snippets=N,...] [--content=BYTES]
[--memory-only] [--times-only] [--no-scrolling] [--mappings[=N]] [--variant=NAME:K=V,K=V ...]
[NAME=VALUE ...] (after scripts/build). The NAME=VALUE arguments are extra environment variables
for the program; QUILLET_PROGRAM names another build of the program to measure (an older one, to
compare). With --snippets, each --variant is measured beside the program as built, their runs
taking turns: the program with the variant's variables added (QUILLET_PROGRAM among them names
its program). --memory-only leaves out the time figures of --snippets, --times-only its memory
figures; --mappings prints what holds the memory: each process's N largest mappings (25 by
default) in PSS alone, a library by its file's name, memory of no file by its kind or its
permissions ("[anon rw-p]"), hidden (and, with --snippets, hidden again) in the last run.
"""
import collections
import ctypes
import os
import statistics
import struct
import sys
import threading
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
TIMES_ONLY = "--times-only" in sys.argv[1:]
SCROLLING = "--no-scrolling" not in sys.argv[1:]
CONTENT_BYTES = next((int(a.split("=", 1)[1]) for a in sys.argv[1:]
                      if a.startswith("--content=")), None)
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


def bench_content(number, size):
    """A letter as the editor keeps it: paragraphs of Chinese and English text, a bold phrase, a
    line break; repeated paragraphs up to about `size` bytes when a size is asked for."""
    letter = (f"<p>您好，这是第 {number} 条片段。</p><p>Thank you for your message; "
              f"we will reply within <b>two working days</b>.</p><p>Best regards,<br>Quillet</p>")
    if size is None:
        return letter
    paragraphs = [letter]
    total = len(letter.encode())
    while total < size:
        paragraph = (f"<p>第 {len(paragraphs)} 段：关于订单 {number}-{len(paragraphs)} 的说明，"
                     f"请查收附件并回复确认。Please find the details of order "
                     f"{number}-{len(paragraphs)} attached.</p>")
        paragraphs.append(paragraph)
        total += len(paragraph.encode())
    return "".join(paragraphs)


def bench_snippets(count):
    """A stored list as a user's might be: letter triggers, a short tag, a few lines of HTML."""
    return [stored_snippet(i, letter_trigger(i), bench_content(i, CONTENT_BYTES), f"常用回复 {i}")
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


# After the page has been opened again: waits for the first cards and the frame that draws them,
# and gives, in ms of the page's clock, when the page asked for the list and when its answer had
# arrived (from the request's resource timing; where the browser keeps no timing for the
# program's scheme, the time its script ran instead, and no arrival), when the cards were seen and
# painted, and when this script began (cards seen
# at once were there before it: their time is then an upper bound).
SHOWN_SCRIPT = """
const done = arguments[arguments.length - 1]
;(async () => {
  const began = performance.now()
  while (!document.querySelector('.snippet-card')) {
    if (performance.now() - began > 600000) throw new Error('no cards within 600 s')
    await new Promise((resolve) => setTimeout(resolve, 5))
  }
  const seen = performance.now()
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
  const painted = performance.now()
  const entry = performance.getEntriesByType('resource')
    .find((e) => e.name.endsWith('/ipc/get_snippets'))
  // Without it: the page asks for the list as its script mounts the page, just before the
  // document's DOMContentLoaded.
  const start = performance.getEntriesByType('navigation')[0]?.domContentLoadedEventStart ?? 0
  return [entry ? entry.startTime : start, entry ? entry.responseEnd : null, seen, painted, began,
          entry !== undefined]
})().then(done, (error) => done('error: ' + error))
"""

# add_snippet as the page's bridge sends it; gives the ms until its answer has been read.
ADD_SNIPPET_SCRIPT = """
const done = arguments[arguments.length - 1]
const trigger = arguments[0]
;(async () => {
  const started = performance.now()
  const response = await fetch('quillet://localhost/ipc/add_snippet', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ trigger, content: '<p>新的片段</p>', tag: 'bench' }),
  })
  const text = await response.text()
  if (!response.ok) throw new Error(text)
  return performance.now() - started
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


class TrayWatch:
    """Asks the tray's menu for its items every 50 ms, as a host does to open it, on a thread of
    its own with a bus connection of its own; keeps the longest wait for an answer (ms)."""

    def __init__(self, desktop):
        self.bus_address = desktop.session.env["DBUS_SESSION_BUS_ADDRESS"]
        self.longest = 0.0
        self.asked = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def _watch(self):
        from status_notifier import TrayItem
        tray = TrayItem(self.bus_address)
        try:
            while not self._stop.is_set():
                started = time.monotonic()
                tray.menu_items()
                self.longest = max(self.longest, (time.monotonic() - started) * 1000)
                self.asked += 1
                self._stop.wait(0.05)
        finally:
            tray.close()


def longest_loop_delay(probe_file, start, end):
    """The longest main-loop delay (ms) that ended between the two monotonic times, as the
    program's probe wrote them; 0 when there was none worth noting."""
    longest = 0.0
    try:
        lines = Path(probe_file).read_text().splitlines()
    except FileNotFoundError:
        return longest
    for line in lines:
        ended_us, delay_ms = line.split()
        ended = int(ended_us) / 1e6
        if start <= ended <= end + 1:
            longest = max(longest, float(delay_ms))
    return longest


def raw_write_ms(path, repeats=3):
    """Median ms to write the file's bytes over a copy of it beside it and flush them to disk,
    as bench/store_bench.cpp's raw write does."""
    data = Path(path).read_bytes()
    copy = Path(path).with_name("raw-write-copy")
    copy.write_bytes(data)
    times = []
    try:
        for _ in range(repeats):
            started = time.monotonic()
            fd = os.open(copy, os.O_WRONLY | os.O_TRUNC | os.O_CLOEXEC)
            try:
                view = memoryview(data)
                while view:
                    view = view[os.write(fd, view):]
                os.fsync(fd)
            finally:
                os.close(fd)
            times.append((time.monotonic() - started) * 1000)
    finally:
        copy.unlink()
    return statistics.median(times)


def script_answer(driver, script, *args):
    answer = driver.execute_async(script, *args, timeout=900)
    if isinstance(answer, str):
        raise RuntimeError(answer)
    return answer


def time_run(count, env, repeats=5):
    """In the shown window: median ms from the list's answer to the first cards laid out and
    painted, and from the page's request to the first cards painted; the longest main-loop delay
    and the longest tray answer meanwhile (ms); the median ms of add_snippet, of a raw write and
    flush of the file's bytes, and the longest main-loop delay while adding; the longest work of
    a frame, the longest and the median frame (ms) and the frame count while scrolling the whole
    list."""
    desktop = prepared_desktop(env, bench_snippets(count))
    try:
        probe_file = desktop.session.tmp / "main-loop-delays"
        desktop.session.env["QUILLET_LOOP_PROBE"] = str(probe_file)
        driver, _ = started_with_page(desktop, desktop.start_with_webdriver)
        driver.command("POST", "/timeouts", {"script": 900_000})
        desktop.show_main_window()
        driver.wait_until("return document.querySelectorAll('.snippet-card').length > 0 || "
                          "document.querySelector('main p') !== null", "the list", timeout=600)
        page = driver.execute("return location.href")
        loading = time.monotonic()
        with TrayWatch(desktop) as tray:
            shown_runs = []
            for _ in range(repeats):
                driver.navigate(page)
                shown_runs.append(script_answer(driver, SHOWN_SCRIPT))
        asked = [r[0] for r in shown_runs]
        timed = all(r[5] for r in shown_runs)
        arrived = [r[1] - a if r[1] is not None else float("nan") for r, a in zip(shown_runs, asked)]
        after_answer = [r[3] - r[1] if r[1] is not None else float("nan") for r in shown_runs]
        shown = [r[3] - a for r, a in zip(shown_runs, asked)]
        late = sum(1 for r in shown_runs if r[2] - r[4] < 10)
        loop_loading = longest_loop_delay(probe_file, loading, time.monotonic())
        adding = time.monotonic()
        adds = [script_answer(driver, ADD_SNIPPET_SCRIPT, f"zzbench{n}") for n in range(3)]
        loop_adding = longest_loop_delay(probe_file, adding, time.monotonic())
        raw = raw_write_ms(desktop.snippets_file)
        work = longest = median_frame = cpu_per_frame = float("nan")
        frames = 0
        if SCROLLING:
            processes = descendants(driver.driver.pid)
            before = cpu_ticks(processes)
            work, longest, median_frame, frames = driver.execute_async(SCROLL_SCRIPT, timeout=900)
            cpu_per_frame = ((cpu_ticks(processes) - before) * 1000 / TICKS / frames
                             if frames else 0.0)
        return TimeFigures(
            arrived=statistics.median(arrived), after_answer=statistics.median(after_answer),
            shown=statistics.median(shown), timed=timed, late=late,
            loop_loading=loop_loading, tray=tray.longest,
            add=statistics.median(adds), raw_write=raw, loop_adding=loop_adding,
            work=work, longest=longest, median_frame=median_frame, frames=frames,
            cpu=cpu_per_frame, load=os.getloadavg()[0])
    finally:
        desktop.close()


class TimeFigures:
    def __init__(self, **figures):
        self.__dict__.update(figures)


def median_of(figures, field):
    return statistics.median(getattr(f, field) for f in figures)


def list_figures(counts, runs, variants):
    """Each variant's figures for each count; the variants' runs take turns, so that a change of
    the machine's load falls on all of them alike."""
    rows = []
    size = f"{CONTENT_BYTES} bytes" if CONTENT_BYTES else "about 200 bytes"
    print(f"content of each snippet: {size}", flush=True)
    for count in counts:
        memory = {name: [] for name, _ in variants}
        for _ in range(0 if TIMES_ONLY else runs):
            for name, env in variants:
                memory[name].append(memory_run(count, env))
        for name, env in variants:
            figures = memory[name]
            hidden = shown = hidden_again = loaded = float("nan")
            if figures:
                hidden, shown, hidden_again, loaded = (median_of(figures, field) for field in (
                    "hidden", "shown", "hidden_again", "loaded_ms"))
                print(f"{count:6d} snippets, {name}: PSS alone hidden {hidden:6.1f} MiB, shown "
                      f"{shown:6.1f} MiB, hidden again {hidden_again:6.1f} MiB ("
                      + ", ".join(f"{f.hidden:.1f}/{f.shown:.1f}/{f.hidden_again:.1f}"
                                  for f in figures)
                      + f"); start to page loaded {loaded:.0f} ms; load average "
                      f"{os.getloadavg()[0]:.0f}", flush=True)
                if MAPPINGS:
                    tables = figures[-1].tables
                    print(f"  the last run's largest mappings, hidden (PSS alone, MiB):\n"
                          f"{tables[0]}\n  and hidden again:\n{tables[1]}", flush=True)
            t = None
            if not MEMORY_ONLY:
                t = time_run(count, env)
                since = "the request" if t.timed else "the page's script (no timing of the request)"
                print(f"{count:6d} snippets, {name}: first cards painted {t.shown:7.1f} ms after "
                      f"{since} ({t.late} of the runs had them before the probe: an upper bound); "
                      f"the answer arrived after {t.arrived:7.1f} ms, the cards were painted "
                      f"{t.after_answer:6.1f} ms after it; longest main-loop delay "
                      f"{t.loop_loading:6.1f} ms, longest tray answer {t.tray:6.1f} ms; load "
                      f"average {t.load:.0f}", flush=True)
                print(f"{count:6d} snippets, {name}: add_snippet {t.add:7.1f} ms, raw write and "
                      f"flush {t.raw_write:7.1f} ms ({t.add / t.raw_write:.1f}x), longest main-loop "
                      f"delay {t.loop_adding:6.1f} ms", flush=True)
                if SCROLLING:
                    print(f"{count:6d} snippets, {name}: scrolling: longest frame work "
                          f"{t.work:5.1f} ms, longest frame {t.longest:5.1f} ms, median "
                          f"{t.median_frame:4.1f} ms, {t.cpu:5.1f} ms processor time a frame "
                          f"({t.frames} frames)", flush=True)
            rows.append((name, count, hidden, shown, hidden_again, loaded, t,
                         os.getloadavg()[0]))
    print()
    print(f"content of each snippet: {size}")
    print("| variant | snippets | hidden (MiB) | shown (MiB) | hidden again (MiB) "
          "| start to page loaded (ms) | first cards shown from the request (ms) "
          "| longest main-loop delay loading (ms) | longest tray answer (ms) | add_snippet (ms) "
          "| raw write and flush (ms) | longest main-loop delay adding (ms) "
          "| longest frame work scrolling (ms) | longest frame scrolling (ms) "
          "| processor time a scrolled frame (ms) | load average |")
    print("|---|---:" + "|---:" * 14 + "|")
    for name, count, hidden, shown, hidden_again, loaded, t, load in rows:
        timed = "| – " * 9 if t is None else "".join(f"| {v:.0f} " for v in (
            t.shown, t.loop_loading, t.tray, t.add, t.raw_write, t.loop_adding, t.work,
            t.longest, t.cpu))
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
