#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every top-level window mapped or unmapped on the display, and every new order of them, for
watchers.MapWatcher: a JSON line for each, timed the moment the X server's event arrives.

    map_watcher.py   (the display from DISPLAY and XAUTHORITY; {"ready": true} first)
"""
import json

import Xlib.error
import Xlib.X

from harness.x11 import X, stamp


def say(event):
    print(json.dumps(event), flush=True)


def frames_or_none(x):
    try:
        return x.frames()
    except Xlib.error.XError:
        return None


def main():
    x = X.for_watching()
    root = x.root
    root.change_attributes(event_mask=Xlib.X.SubstructureNotifyMask)
    x.display.sync()
    say({"ready": True})
    frames = None
    while True:
        event = x.display.next_event()
        when = stamp()
        if event.type == Xlib.X.MapNotify and event.event.id == root.id:
            frame = event.window.id
            frames = frames_or_none(x)
            client = x.client_of(frame)
            say({**when, "kind": "map", "frame": frame, "client": client, "frames": frames,
                 "pid": x.pid(client), "class": (x.wm_class(client) or ("", ""))[1],
                 "title": x.title(client) or ""})
        elif event.type == Xlib.X.UnmapNotify and event.event.id == root.id:
            say({**when, "kind": "unmap", "frame": event.window.id})
        elif event.type in (Xlib.X.ConfigureNotify, Xlib.X.CirculateNotify) \
                and event.event.id == root.id:
            # A frame moved, resized or restacked: only a new order is news.
            now = frames_or_none(x)
            if now is not None and now != frames:
                frames = now
                say({**when, "kind": "stack", "frames": frames})


if __name__ == "__main__":
    main()
