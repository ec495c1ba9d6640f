# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A reference beside the sped-up program: a plain loop that sleeps to the start of each
second of the same sped-up clock and counts the seconds it woke too late to see. What it
misses is what the machine's own delays in waking a sleeper cost at that speed.

    ticker.py   (under the program's LD_PRELOAD and FAKETIME; prints its counts when ended)
"""
import json
import math
import select
import signal
import sys
import time

seen = unseen = 0
last = None


def report(*_):
    print(json.dumps({"seen": seen, "unseen": unseen}), flush=True)
    sys.exit(0)


signal.signal(signal.SIGTERM, report)
sleeper = select.poll()
while True:
    now = time.time()
    second = math.floor(now)
    if second != last:
        if last is not None:
            unseen += max(0, second - last - 1)
        seen += 1
        last = second
    sleeper.poll(math.ceil((second + 1 - now) * 1000))
