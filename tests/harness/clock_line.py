# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's clock line as the screen shows it: every change of its pixels, caught through
the X DAMAGE extension, and the wall-clock seconds that showed no change or more than one."""
import sys

from .helpers.client import Helper
from .watchers import WATCHER_START_S, RegionWatcher


class ClockLineWatch:
    """Watches the clock line of a program's window from now on. The window must be shown and
    not covered where the clock line is, or its drawing does not reach the screen. A plain
    process beside it wakes at each second, to tell the seconds the machine itself stalled
    through."""

    def __init__(self, session, app):
        self._watcher = RegionWatcher(session, app.window, app.in_window(app.clock_line()))
        try:
            self._ticker = Helper(session, f"second-ticker-{app.pid}", "sleeper.py", "ticks",
                                  ready=WATCHER_START_S)
        except Exception:
            self._watcher.close()
            raise

    def errors(self, since, until):
        """The clock line's faults over the whole seconds between two time.time() moments."""
        return clock_line_errors(since, until, self._watcher.events, self._ticker.lines)

    def close(self):
        self._ticker.close()
        self._watcher.close()


def clock_line_errors(clock_from, clock_to, changes, ticks=()):
    """Seconds with no change of the clock line (skipped) and with more than one (doubled),
    over the whole seconds watched, and how many changes showed a text shown before. Of the
    skipped, those in which a plain process sleeping to each second (ticks) did not wake
    either are the machine's stalls, which no program can draw through (stalled)."""
    first, last = int(clock_from) + 1, int(clock_to) - 1
    per_second = {s: 0 for s in range(first, last + 1)}
    for change in changes:
        if int(change["t"]) in per_second:
            per_second[int(change["t"])] += 1
    digests = [c["digest"] for c in changes if first <= c["t"] < last + 1]
    woken = {int(tick["t"]) for tick in ticks}
    skipped = [s for s, n in per_second.items() if n == 0]
    return {"seconds": len(per_second),
            "skipped": skipped,
            "stalled": [s for s in skipped if ticks and s not in woken],
            "doubled": [s for s, n in per_second.items() if n > 1],
            "repeated_images": len(digests) - len(set(digests))}


def unexplained_skips(errors):
    """The seconds the clock line skipped while the machine ran a plain sleeper through them:
    the program's own. A skip in a stall of the whole machine is told on standard error."""
    if errors["stalled"]:
        print(f"the machine stalled through seconds {errors['stalled']}, which the clock line "
              "skipped", file=sys.stderr)
    return [s for s in errors["skipped"] if s not in errors["stalled"]]
