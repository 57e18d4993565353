#!/usr/bin/env python3
"""Figures of the whole program, measured on a private desktop (not a test):

  - start to page loaded: from exec of the program until its page's main document has loaded,
    with the window hidden (the shell logs "page loaded" at debug level at that moment);
  - memory hidden in the tray: the PSS of the program and every process it started (WebKit's
    web and network processes), a few seconds after the page loaded.

Usage: /usr/bin/python3 bench/shell_figures.py [runs] [NAME=VALUE ...]   (after scripts/build)
The NAME=VALUE arguments are extra environment variables for the program.
"""
import os
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
os.environ.setdefault("QUILLET_BUILD_DIR", str(ROOT / "build"))
sys.path.insert(0, str(ROOT / "tests" / "e2e" / "app"))
from quillet_desktop import QuilletDesktop  # noqa: E402

EXTRA_ENV = dict(a.split("=", 1) for a in sys.argv[2:])
PAGE_LOADED = "[shell][DEBUG] page loaded"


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
        per_process = {Path(f"/proc/{p}/comm").read_text().strip(): pss_kib(p)
                       for p in process_group(program.pid)}
        return loaded * 1000, sum(per_process.values()) / 1024, per_process
    finally:
        desktop.close()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    one_run()  # warm the caches once
    loads, memories = [], []
    for _ in range(runs):
        loaded, memory, per_process = one_run()
        loads.append(loaded)
        memories.append(memory)
        print(f"page loaded {loaded:6.0f} ms   PSS {memory:6.1f} MiB   "
              + "  ".join(f"{name} {kib / 1024:.1f}" for name, kib in per_process.items()))
    print(f"median of {runs}: page loaded {statistics.median(loads):.0f} ms, "
          f"total PSS {statistics.median(memories):.1f} MiB")


if __name__ == "__main__":
    main()
