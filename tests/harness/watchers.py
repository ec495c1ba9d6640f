# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Timing what the X server reports (windows mapped, pixels changed) the moment its event
arrives, each in a watcher process of its own (helpers/map_watcher.py,
helpers/region_watcher.py)."""
from .helpers.client import Helper

# How long a watcher may take to start.
WATCHER_START_S = 30.0


class _Watcher:
    """A watcher helper program and the events it tells, as they come. The times are taken in
    the watcher, which does nothing else, so that the test process's own work cannot delay
    them."""

    def __init__(self, session, name, script, *args):
        self._helper = Helper(session, name, script, *args, ready=WATCHER_START_S)

    @property
    def events(self):
        return self._helper.lines

    def wait(self, predicate, timeout):
        """The first event so far, or to come within timeout, for which predicate holds; else
        None."""
        return self._helper.first(predicate, timeout=timeout)

    def close(self):
        self._helper.close()


class MapWatcher(_Watcher):
    """Every top-level window mapped or unmapped on the session's display, as events
    {"t": time.time() the server's event arrived, "mono": its time.monotonic(), "kind": "map"
    or "unmap", "frame": the root's child (the window manager's frame); for a map also
    "client" (the window inside the frame that has a title), "pid", "class", "title", and
    "frames", the root's children bottom to top as the window appeared; and "kind": "stack"
    with the new "frames" each time the order of the root's children changes}."""

    def __init__(self, session):
        super().__init__(session, "xwatch-maps", "map_watcher.py")

    def since(self, t, kind=None):
        return [e for e in list(self.events)
                if e["t"] >= t and (kind is None or e["kind"] == kind)]

    def orders_since(self, t):
        """(time.time(), frames bottom to top) for every order of the top-level windows seen
        from t on."""
        return [(e["t"], e["frames"]) for e in self.since(t)
                if e["kind"] in ("map", "stack") and e["frames"] is not None]


class RegionWatcher(_Watcher):
    """Each change of the pixels in a rectangle (x, y, w, h) of one window, caught through the
    DAMAGE extension, as events {"t": time.time() the change began, "mono": its
    time.monotonic(), "digest": of the new pixels}."""

    def __init__(self, session, window, rect):
        super().__init__(session, f"xwatch-region-{window:#x}", "region_watcher.py", window,
                         *rect)
