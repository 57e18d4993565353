"""Runs one command on a private X server (and, with --bus, a private session bus).

Usage: with_xvfb.py [--bus] [--server-arg=ARG]... -- COMMAND [ARGS...]. Exits with the command's exit code; the server,
the bus and the command's whole process group are ended in every case.
"""

import signal
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness import Session  # noqa: E402


def main(argv: list[str]) -> int:
    bus = False
    server_args = []
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    split = argv.index("--")
    for option in argv[:split]:
        if option == "--bus":
            bus = True
        elif option.startswith("--server-arg="):
            server_args.append(option.split("=", 1)[1])
        else:
            print(f"unknown option {option}", file=sys.stderr)
            return 2
    command = argv[split + 1:]
    if not command:
        print(__doc__, file=sys.stderr)
        return 2
    # ctest ends a test that runs too long with SIGTERM: clean up as on any other way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    with Session(bus=bus, server_args=server_args) as session:
        child = session.start(command)
        code = child.popen.wait()
        session.end(child)
        return code if code >= 0 else 128 - code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
