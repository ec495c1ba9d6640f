# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A launcher's side of startup notification (freedesktop.org's protocol), as a menu or a dock
has it: a sequence begun for a start, its id carrying the X server's time of the user's click,
and the messages that come back on the root window, among them the one that ends it."""
import itertools
import os

import Xlib.X
import Xlib.Xatom
import Xlib.protocol.event

from .x11 import X

_ids = itertools.count(1)


class Launcher:
    def __init__(self, session):
        self._x = X(session.env["DISPLAY"])
        display = self._x.display
        self._begin = display.intern_atom("_NET_STARTUP_INFO_BEGIN")
        self._more = display.intern_atom("_NET_STARTUP_INFO")
        self._root = self._x.root
        # The messages come to the root window's property-change listeners.
        self._root.change_attributes(event_mask=Xlib.X.PropertyChangeMask)
        # A window of the launcher's own, whose property changes tell the server's time.
        self._clock = self._root.create_window(0, 0, 1, 1, 0, Xlib.X.CopyFromParent,
                                               event_mask=Xlib.X.PropertyChangeMask)
        self._pieces = {}
        self._messages = []
        self._time = None

    def close(self):
        self._x.close()

    def begin(self, name="Ticora"):
        """Begins a sequence as a click on a launcher does; returns its id."""
        stamp = self._server_time()
        startup_id = f"ticora-test-launcher-{os.getpid()}-{next(_ids)}_TIME{stamp}"
        self._send(f'new: ID={startup_id} NAME="{name}" SCREEN=0')
        return startup_id

    def messages(self):
        """Every whole message that has come on the root window so far."""
        self._drain()
        return list(self._messages)

    def _server_time(self):
        self._time = None
        self._clock.change_property(self._x.display.intern_atom("_TICORA_TEST_TIME"),
                                    Xlib.Xatom.INTEGER, 32, [])
        self._x.display.sync()
        while self._time is None:
            self._handle(self._x.display.next_event())
        return self._time

    def _send(self, message):
        data = message.encode() + b"\0"
        for start in range(0, len(data), 20):
            piece = data[start:start + 20].ljust(20, b"\0")
            event = Xlib.protocol.event.ClientMessage(
                window=self._clock, client_type=self._begin if start == 0 else self._more,
                data=(8, piece))
            self._root.send_event(event, event_mask=Xlib.X.PropertyChangeMask)
        self._x.display.flush()

    def _drain(self):
        self._x.display.sync()
        while self._x.display.pending_events():
            self._handle(self._x.display.next_event())

    def _handle(self, event):
        if event.type == Xlib.X.PropertyNotify and event.window == self._clock:
            self._time = event.time
        elif event.type == Xlib.X.ClientMessage and event.client_type in (self._begin,
                                                                          self._more):
            sender = event.window.id
            if event.client_type == self._begin:
                self._pieces[sender] = b""
            self._pieces[sender] = self._pieces.get(sender, b"") + bytes(event.data[1])
            if b"\0" in self._pieces[sender]:
                whole = self._pieces.pop(sender).split(b"\0", 1)[0]
                self._messages.append(whole.decode(errors="replace"))
