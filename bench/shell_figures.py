#!/usr/bin/env python3
"""Figures of the whole program, measured on a private desktop (not a test):

  - start to page loaded: from exec of the program until its page's main document has loaded,
    with the window hidden (the shell logs "page loaded" at debug level at that moment);
  - memory hidden in the tray: the PSS of the program and every process it started (WebKit's
    web and network processes), a few seconds after the page loaded.

Usage: /usr/bin/python3 bench/shell_figures.py [runs]   (after scripts/build release)
"""
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e" / "shell"))
import harness  # noqa: E402


# Extra variables for the program, NAME=VALUE arguments after the number of runs.
EXTRA_ENV = dict(a.split("=", 1) for a in sys.argv[2:])


def descendants(pid):
    found = [pid]
    for child in harness.child_pids(pid):
        found += descendants(child)
    return found


def pss_kib(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_run():
    desktop = harness.Desktop("figures")
    try:
        started = time.monotonic()
        program = desktop.start([str(harness.PROGRAM)], stdout=subprocess.PIPE, text=True,
                                env=dict(desktop.env, **EXTRA_ENV))
        for line in program.stdout:
            if "[shell][DEBUG] page loaded" in line:
                loaded = time.monotonic() - started
                break
        else:
            raise RuntimeError("the program ended before its page loaded")
        time.sleep(4)
        processes = descendants(program.pid)
        per_process = {Path(f"/proc/{p}/comm").read_text().strip(): pss_kib(p) for p in processes}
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
    harness.run_in_own_session_bus()
    main()
