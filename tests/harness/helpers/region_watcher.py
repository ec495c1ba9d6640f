#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Each change of the pixels in a rectangle of one window, caught through the DAMAGE
extension, for watchers.RegionWatcher: a JSON line for each, {"t", "mono": the moment the change
began, "digest": of the new pixels}; and {"awake": time.time()} each time the watcher, waiting,
passes the middle of a second. A change read late is stamped late: a second without that
line is one the watcher cannot vouch for.

    region_watcher.py WINDOW X Y W H   (the display from DISPLAY and XAUTHORITY;
                                       {"ready": true} first)
"""
import hashlib
import json
import math
import select
import sys
import time

import Xlib.error
import Xlib.ext.damage
import Xlib.X

from harness.x11 import X, stamp

# A repaint may reach the server in several pieces; one that has been quiet this long is done.
SETTLE_S = 0.015


def say(event):
    print(json.dumps(event), flush=True)


class Waiter:
    """Waits for the display's events, saying it is awake each time it passes the middle of a
    second."""

    def __init__(self, display):
        self._display = display
        self._middle = self._next_middle()

    @staticmethod
    def _next_middle():
        return math.floor(time.time() - 0.5) + 1.5

    def next_event(self):
        while True:
            if time.time() >= self._middle:
                say({"awake": time.time()})
                self._middle = self._next_middle()
            if self._display.pending_events():
                return self._display.next_event()
            select.select([self._display], [], [], max(0, self._middle - time.time()))


def main(window, left, top, width, height):
    x = X.for_watching()
    if not x.display.has_extension("DAMAGE"):
        raise SystemExit("the X server has no DAMAGE extension")
    x.display.damage_query_version()
    target = x.display.create_resource_object("window", window)
    # Every damaged rectangle, so that damage elsewhere in the window cannot stand for the
    # moment the region began to change.
    target.damage_create(Xlib.ext.damage.DamageReportRawRectangles)
    x.display.sync()
    say({"ready": True})

    damage_notify = x.display.extension_event.DamageNotify

    def touches(event):
        if event.type != damage_notify:
            return False
        area = event.area
        return (area.x < left + width and left < area.x + area.width
                and area.y < top + height and top < area.y + area.height)

    waiter = Waiter(x.display)
    last, when = None, stamp()
    while True:
        try:
            image = target.get_image(left, top, width, height, Xlib.X.ZPixmap, 0xFFFFFFFF)
        except Xlib.error.XError:  # unmapped meanwhile: nothing shows
            image = None
        if image is not None:
            digest = hashlib.blake2b(image.data, digest_size=8).hexdigest()
            if digest != last:
                last = digest
                say({**when, "digest": digest})
        while not touches(waiter.next_event()):
            pass
        # Stamped with the moment the change began, read once it has settled.
        when = stamp()
        settled = time.monotonic() + SETTLE_S
        while (left_s := settled - time.monotonic()) > 0:
            if x.display.pending_events() or select.select([x.display], [], [], left_s)[0]:
                while x.display.pending_events():
                    if touches(x.display.next_event()):
                        settled = time.monotonic() + SETTLE_S


if __name__ == "__main__":
    main(*map(int, sys.argv[1:]))
