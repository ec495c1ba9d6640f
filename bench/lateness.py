# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A reference beside the program during the alert run: a plain process that sleeps to the
start of each 10 ms slot, as the program sleeps to each second, and notes how late each
wake-up came. Its worst delays are the machine's, which no program on it can avoid.

    lateness.py   (prints {"median_ms", "p99_ms", "max_ms", "wakeups"} when ended)
"""
import json
import math
import select
import signal
import statistics
import sys
import time

SLOT_S = 0.01
delays = []


def report(*_):
    delays.sort()
    print(json.dumps({"median_ms": statistics.median(delays) * 1000,
                      "p99_ms": delays[int(len(delays) * 0.99)] * 1000,
                      "max_ms": delays[-1] * 1000, "wakeups": len(delays)}), flush=True)
    sys.exit(0)


signal.signal(signal.SIGTERM, report)
sleeper = select.poll()
while True:
    due = (math.floor(time.time() / SLOT_S) + 1) * SLOT_S
    sleeper.poll(max(0, math.ceil((due - time.time()) * 1000)))
    if (late := time.time() - due) >= 0:
        delays.append(late)
