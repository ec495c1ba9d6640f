# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's clock line as the screen shows it: every change of its pixels, caught through
the X DAMAGE extension, and the wall-clock seconds that showed no change or more than one."""
from .xwatch import RegionWatcher


class ClockLineWatch:
    """Watches the clock line of a program's window from now on. The window must be shown and
    not covered where the clock line is, or its drawing does not reach the screen."""

    def __init__(self, session, app):
        self._watcher = RegionWatcher(session, app.window, app.in_window(app.clock_line()))

    def errors(self, since, until):
        """The clock line's faults over the whole seconds between two time.time() moments."""
        return clock_line_errors(since, until, self._watcher.events)

    def close(self):
        self._watcher.close()


def clock_line_errors(clock_from, clock_to, changes):
    """Seconds with no change of the clock line (skipped) and with more than one (doubled),
    over the whole seconds watched, and how many changes showed a text shown before."""
    first, last = int(clock_from) + 1, int(clock_to) - 1
    per_second = {s: 0 for s in range(first, last + 1)}
    for change in changes:
        if int(change["t"]) in per_second:
            per_second[int(change["t"])] += 1
    digests = [c["digest"] for c in changes if first <= c["t"] < last + 1]
    return {"seconds": len(per_second),
            "skipped": [s for s, n in per_second.items() if n == 0],
            "doubled": [s for s, n in per_second.items() if n > 1],
            "repeated_images": len(digests) - len(set(digests))}
