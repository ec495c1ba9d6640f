#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Counts the changes of one object's name straight off the accessibility bus, for
a11y.NameChanges, with no call back to the program per change, so that it keeps up with a clock
line changing every few milliseconds. A read is a call to the program like any other: its
answer comes after every change the program announced before answering, so each read pairs a
name with the exact count of changes up to it.

    a11y_names.py PID PREFIX   ({"ready": true}, then {"found": name} for the object counted;
                               each line of input a read, answered {"name", "count"})
"""
import json
import sys

import dbus
import dbus.bus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
pid, prefix = int(sys.argv[1]), sys.argv[2]
address = dbus.SessionBus().call_blocking("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                          "GetAddress", "", [])
bus = dbus.bus.BusConnection(address)
daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
NAME_CHANGE = "object:property-change:accessible-name"
count, counted, verdicts = 0, None, {}


def name_of(sender, path):
    return str(bus.call_blocking(sender, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                                 ["org.a11y.atspi.Accessible", "Name"]))


def changed(kind, *_args, sender=None, path=None):
    global count, counted
    if kind != "accessible-name":
        return
    if counted is None and (sender, path) not in verdicts:
        # Told once for each object that announces a change: is it the one to count?
        try:
            verdicts[sender, path] = (
                daemon.GetConnectionUnixProcessID(sender) == pid
                and name_of(sender, path).startswith(prefix))
        except dbus.DBusException:
            verdicts[sender, path] = False
        if verdicts[sender, path]:
            counted = (sender, path)
            print(json.dumps({"found": name_of(sender, path)}), flush=True)
    if (sender, path) == counted:
        count += 1


def read(channel, _condition):
    if not channel.readline():
        loop.quit()
        return False
    if counted is None:
        print(json.dumps({"error": "no change seen yet"}), flush=True)
        return True
    bus.call_async(*counted, "org.freedesktop.DBus.Properties", "Get", "ss",
                   ["org.a11y.atspi.Accessible", "Name"],
                   lambda name: print(json.dumps({"name": str(name), "count": count}),
                                      flush=True),
                   lambda error: print(json.dumps({"error": str(error)}), flush=True))
    return True


bus.add_signal_receiver(changed, "PropertyChange", "org.a11y.atspi.Event.Object",
                        sender_keyword="sender", path_keyword="path")
# Programs tell the bus only what some listener has asked for.
bus.call_blocking("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                  "org.a11y.atspi.Registry", "RegisterEvent", "sass", [NAME_CHANGE, [], ""])
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, read)
print(json.dumps({"ready": True}), flush=True)
loop = GLib.MainLoop()
loop.run()
