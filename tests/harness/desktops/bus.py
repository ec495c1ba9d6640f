# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A D-Bus connection to one session's bus, giving plain Python values."""
import dbus

PROPERTIES = "org.freedesktop.DBus.Properties"


class Bus:
    def __init__(self, address):
        self.connection = dbus.bus.BusConnection(address)

    def call(self, name, path, interface, method, *args, signature=None, timeout=10.0):
        return _plain(self.connection.call_blocking(name, path, interface, method, signature,
                                                    args, timeout=timeout))

    def property(self, name, path, interface, prop):
        return self.call(name, path, PROPERTIES, "Get", interface, prop, signature="ss")

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", name, signature="s")

    def pid_of(self, name):
        try:
            return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetConnectionUnixProcessID", name,
                             signature="s")
        except dbus.DBusException:
            return None  # it has left the bus

    def close(self):
        self.connection.close()


def _plain(value):
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, dbus.Byte)):
        return int(value)
    if isinstance(value, float):
        return float(value)
    if isinstance(value, dict):
        return {_plain(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    return value
