#!/usr/bin/env python3
"""Figures of the whole program, measured on a private desktop (not a test):

  - start to page loaded: from exec of the program until its page's main document has loaded,
    with the window hidden (the shell logs "page loaded" at debug level at that moment);
  - memory hidden in the tray: the PSS of the program and every process it started (WebKit's
    web and network processes), a few seconds after the page loaded; beside the kernel's PSS,
    "alone" divides each page among the program's own processes only, so the figure does not
    depend on what else runs on the machine (per-process figures are the alone ones).

Usage: /usr/bin/python3 bench/shell_figures.py [runs] [NAME=VALUE ...]   (after scripts/build)
The NAME=VALUE arguments are extra environment variables for the program.
"""
import collections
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
PAGE_LOADED = "[shell][DEBUG] page loaded"
PAGE = os.sysconf("SC_PAGE_SIZE")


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


def one_run():
    desktop = QuilletDesktop()
    try:
        desktop.session.env.update(EXTRA_ENV)
        started = time.monotonic()
        program = desktop.start_program()
        while PAGE_LOADED not in desktop.log_text():
            if not program.running():
                raise RuntimeError("the program ended before its page loaded\n"
                                   + desktop.program_output())
            if time.monotonic() - started > 60:
                raise RuntimeError("the page did not load within 60 s")
            time.sleep(0.005)
        loaded = time.monotonic() - started
        time.sleep(4)  # let the page settle in the tray before measuring memory
        pids = process_group(program.pid)
        names = {pid: Path(f"/proc/{pid}/comm").read_text().strip() for pid in pids}
        alone = pss_alone_kib(pids)
        return Figures(loaded * 1000,
                       {names[pid]: pss_kib(pid) / 1024 for pid in pids},
                       {names[pid]: alone[pid] / 1024 for pid in pids})
    finally:
        desktop.close()


class Figures:
    def __init__(self, loaded_ms, pss, pss_alone):
        self.loaded_ms = loaded_ms
        self.pss = pss  # MiB per process name
        self.pss_alone = pss_alone

    def line(self):
        return (f"page loaded {self.loaded_ms:6.0f} ms   PSS {sum(self.pss.values()):6.1f} MiB"
                f"   alone {sum(self.pss_alone.values()):6.1f} MiB   "
                + "  ".join(f"{name} {mib:.1f}" for name, mib in self.pss_alone.items()))


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    one_run()  # warm the caches once
    figures = []
    for _ in range(runs):
        figures.append(one_run())
        print(figures[-1].line())
    print(f"median of {runs}: page loaded "
          f"{statistics.median(f.loaded_ms for f in figures):.0f} ms, total PSS "
          f"{statistics.median(sum(f.pss.values()) for f in figures):.1f} MiB, alone "
          f"{statistics.median(sum(f.pss_alone.values()) for f in figures):.1f} MiB")


if __name__ == "__main__":
    main()
