"""Writes a PNG of the X screen, or of one window (by its id) as it shows on the screen.

Usage: capture_screen.py OUTPUT.png [WINDOW_ID]
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402


def main() -> int:
    Gdk.init([])
    root = Gdk.get_default_root_window()
    x, y, width, height = 0, 0, root.get_width(), root.get_height()
    if len(sys.argv) > 2:
        window = GdkX11.X11Window.foreign_new_for_display(Gdk.Display.get_default(),
                                                          int(sys.argv[2], 0))
        x, y = window.get_origin()[1:]
        width, height = window.get_width(), window.get_height()
    picture = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    if picture is None:
        print("nothing to capture", file=sys.stderr)
        return 1
    picture.savev(sys.argv[1], "png", [], [])
    return 0


if __name__ == "__main__":
    sys.exit(main())
