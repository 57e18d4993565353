#!/usr/bin/env python3
"""A plain GTK text window standing in for "any application": it writes its text to the file
named on its command line after every change, so a test can read what arrived."""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    out = sys.argv[1]
    window = Gtk.Window(title="quillet-target")
    window.set_default_size(500, 200)
    view = Gtk.TextView()
    buffer = view.get_buffer()

    def save(*_):
        start, end = buffer.get_bounds()
        with open(out + ".tmp", "w", encoding="utf-8") as f:
            f.write(buffer.get_text(start, end, True))
        import os
        os.replace(out + ".tmp", out)

    buffer.connect("changed", save)
    save()
    window.add(view)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    view.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
