#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop's screen saver service, as far as a program sees it on the session bus: it owns
org.freedesktop.ScreenSaver and writes a line "activity" on its standard output each time it is
told of the user's activity."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    @dbus.service.method(NAME, in_signature="", out_signature="")
    def SimulateUserActivity(self):
        print("activity", flush=True)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    held = dbus.service.BusName(NAME, bus, do_not_queue=True)
    service = ScreenSaver(bus, "/org/freedesktop/ScreenSaver")
    print("ready", flush=True)
    GLib.MainLoop().run()
    del held, service


if __name__ == "__main__":
    sys.exit(main())
