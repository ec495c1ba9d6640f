#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A plain text editor, the program a test's user is at work in while an alert comes: a GTK
window, as a real desktop program is, so that it tells the window manager of the user's every
key and click as real programs do (its _NET_WM_USER_TIME).

    editor.py   (covers the middle of the screen; says {"window": X id} once shown, or
                {"wayland": its process id} where GTK runs on Wayland, and {"key": name}
                for each key it is given)
"""
import json
import os

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402

# Its WM_CLASS instance, which tells its window apart from every other program's.
INSTANCE = "ticora-other"


def say(**what):
    print(json.dumps(what), flush=True)


def on_key(_window, event):
    say(key=Gdk.keyval_name(event.keyval))
    return False  # the text view takes it as ever


def on_map(window, _event):
    if isinstance(window.get_window(), GdkX11.X11Window):
        say(window=GdkX11.X11Window.get_xid(window.get_window()))
    else:
        say(wayland=os.getpid())
    return False


def main():
    GLib.set_prgname(INSTANCE)
    window = Gtk.Window(title="Another program, where the user is at work")
    text = Gtk.TextView()
    scroller = Gtk.ScrolledWindow()
    scroller.add(text)
    window.add(scroller)
    # Over the middle of the screen, where a box that comes up centred would land.
    geometry = Gdk.Display.get_default().get_monitor(0).get_geometry()
    window.set_default_size(geometry.width * 3 // 4, geometry.height * 3 // 4)
    window.set_position(Gtk.WindowPosition.CENTER)
    window.connect("destroy", Gtk.main_quit)
    window.connect("key-press-event", on_key)
    window.connect("map-event", on_map)
    window.show_all()
    text.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
