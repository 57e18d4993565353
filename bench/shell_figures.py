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

Usage: /usr/bin/python3 bench/shell_figures.py [runs] [NAME=VALUE ...]   (after scripts/build)
The NAME=VALUE arguments are extra environment variables for the program; QUILLET_PROGRAM names
another build of the program to measure (an older one, to compare).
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

EXTRA_ENV = dict(a.split("=", 1) for a in sys.argv[2:])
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


def one_run(idle=True):
    desktop = QuilletDesktop()
    try:
        desktop.session.env.update(EXTRA_ENV)
        if "QUILLET_PROGRAM" in os.environ:
            desktop.program = Path(os.environ["QUILLET_PROGRAM"])
        desktop.store_snippets(SNIPPETS)
        first_read = FirstRead(desktop.snippets_file)
        started = time.monotonic()
        program = desktop.start_program()
        while not first_read.happened():
            if not program.running():
                raise RuntimeError("the program ended before its page loaded\n"
                                   + desktop.program_output())
            if time.monotonic() - started > 60:
                raise RuntimeError("the page did not load within 60 s")
            time.sleep(0.005)
        loaded = time.monotonic() - started
        first_read.close()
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


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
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
