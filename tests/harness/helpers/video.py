#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A video that plays beside the user's work: a small GTK 4 window that holds an idle inhibitor,
as a video player does while it plays, so that the compositor does not count the user's
pauses as idleness. On Wayland, GTK holds it through the compositor's idle-inhibit protocol.

    video.py   (says {"inhibiting": true} once the inhibitor is held; exits with status 1
               if the desktop refused it)
"""
import json
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gtk  # noqa: E402

APPLICATION_ID = "dev.orvelle.TicoraTestVideo"


def say(**what):
    print(json.dumps(what), flush=True)


def on_activate(application):
    window = Gtk.ApplicationWindow(application=application, title="A video that plays")
    window.set_default_size(320, 180)
    window.set_child(Gtk.Label(label="playing"))

    def inhibit(*_args):
        if application.inhibit(window, Gtk.ApplicationInhibitFlags.IDLE, "a video plays"):
            say(inhibiting=True)
        else:
            print("the desktop refused the idle inhibitor", file=sys.stderr, flush=True)
            application.quit_status = 1
            application.quit()

    # The inhibitor is the window's: it can be held only once the window is on the screen.
    window.connect("map", inhibit)
    window.present()


def main():
    application = Gtk.Application(application_id=APPLICATION_ID)
    application.quit_status = 0
    application.connect("activate", on_activate)
    application.run([])
    return application.quit_status


if __name__ == "__main__":
    sys.exit(main())
