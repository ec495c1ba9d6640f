#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A plain process beside the program that sleeps to the start of each second (or each slot of
SLOT_S seconds) of the wall clock, as the program does, and notes when it woke. Whatever it
misses or wakes late for is the machine's own doing, which no program on it can avoid.

    sleeper.py ticks           {"ready": true}, then {"t": time.time()} now and at each
                               wake-up, at the start and the middle of each second: a second
                               with no line from its middle on is one whose end the machine
                               did not run a sleeper in
    sleeper.py count           on SIGTERM, {"seen", "unseen"}: the seconds it woke in, and
                               those it woke too late to see (for a clock sped up by
                               libfaketime, run under the program's LD_PRELOAD and FAKETIME)
    sleeper.py lateness SLOT_S on SIGTERM, {"median_ms", "p99_ms", "max_ms", "wakeups"}: how
                               late it woke after each slot began
"""
import json
import math
import select
import signal
import statistics
import sys
import time


def say(event):
    print(json.dumps(event), flush=True)


def wakeups(slot_s):
    """Sleeps to the start of each slot of time.time(), slot_s long, and yields (the slot's
    start, the moment it woke). poll() rather than time.sleep(): libfaketime speeds up its
    timeout as it does the clock's."""
    sleeper = select.poll()
    while True:
        due = (math.floor(time.time() / slot_s) + 1) * slot_s
        sleeper.poll(max(0, math.ceil((due - time.time()) * 1000)))
        yield due, time.time()


def on_sigterm(summary):
    """On SIGTERM, says what summary() returns, and ends."""
    def end(*_):
        say(summary())
        sys.exit(0)
    signal.signal(signal.SIGTERM, end)


def ticks():
    say({"ready": True})
    say({"t": time.time()})
    for _, woke in wakeups(0.5):
        say({"t": woke})


def count():
    counts = {"seen": 1, "unseen": 0}  # the second it starts in is seen
    last = math.floor(time.time())
    on_sigterm(lambda: counts)
    for _, woke in wakeups(1.0):
        second = math.floor(woke)
        if second != last:
            counts["unseen"] += max(0, second - last - 1)
            counts["seen"] += 1
            last = second


def lateness(slot_s):
    delays = []

    def summary():
        delays.sort()
        return {"median_ms": statistics.median(delays) * 1000,
                "p99_ms": delays[int(len(delays) * 0.99)] * 1000,
                "max_ms": delays[-1] * 1000, "wakeups": len(delays)}

    on_sigterm(summary)
    for due, woke in wakeups(slot_s):
        if (late := woke - due) >= 0:
            delays.append(late)


def main(mode=None, *args):
    if mode == "ticks" and not args:
        ticks()
    elif mode == "count" and not args:
        count()
    elif mode == "lateness" and len(args) == 1:
        lateness(float(args[0]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(*sys.argv[1:])
