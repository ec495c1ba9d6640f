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


def clock_line_errors(clock_from, clock_to, events, ticks=()):
    """Seconds with no change of the clock line (skipped) and with more than one (doubled),
    over the whole seconds watched, and how many changes showed a text shown before. Of the
    skipped, those whose second half a plain process sleeping to each half second (ticks) or
    the watcher itself (its "awake" events) did not run through are stalls of the machine or
    of the watcher, which no program can draw through or no watcher see (stalled): the
    program draws at the start of each second, so a stall from then to the second's end
    takes in its middle."""
    first, last = int(clock_from) + 1, int(clock_to) - 1
    per_second = {s: 0 for s in range(first, last + 1)}
    changes = [e for e in events if "digest" in e]
    for change in changes:
        if int(change["t"]) in per_second:
            per_second[int(change["t"])] += 1
    digests = [c["digest"] for c in changes if first <= c["t"] < last + 1]

    def second_halves(times):
        return {int(t) for t in times if t - int(t) >= 0.5}

    awake = [e["awake"] for e in events if "awake" in e]
    ran = second_halves(tick["t"] for tick in ticks) & second_halves(awake)
    skipped = [s for s, n in per_second.items() if n == 0]
    return {"seconds": len(per_second),
            "skipped": skipped,
            "stalled": [s for s in skipped if ticks and s not in ran],
            "doubled": [s for s, n in per_second.items() if n > 1],
            "repeated_images": len(digests) - len(set(digests))}


def unexplained_skips(errors):
    """The seconds the clock line skipped while the machine ran a plain sleeper through them:
    the program's own. A skip in a stall of the whole machine is told on standard error."""
    if errors["stalled"]:
        print(f"the machine or the watcher stalled through seconds {errors['stalled']}, which "
              "the clock line skipped", file=sys.stderr)
    return [s for s in errors["skipped"] if s not in errors["stalled"]]
