"""A small GTK window to type into: one multi-line text field (Tab types a tab character in it,
as in most editors) whose whole text is written to a file after every change.

Usage: text_target.py TITLE OUTPUT_FILE. The file is replaced in one rename, so a reader never
sees half a text; "READY" is printed once the window is mapped.
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main() -> int:
    title, output = sys.argv[1], sys.argv[2]
    partial = output + ".partial"

    def save(buffer):
        text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
        with open(partial, "w", encoding="utf-8") as out:
            out.write(text)
        os.replace(partial, output)

    window = Gtk.Window(title=title)
    window.set_default_size(480, 240)
    view = Gtk.TextView()
    view.get_buffer().connect("changed", save)
    window.add(view)
    window.connect("destroy", Gtk.main_quit)
    window.connect("map-event", lambda *_: print("READY", flush=True))
    save(view.get_buffer())
    window.show_all()
    view.grab_focus()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
