#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A plain process beside the program that sleeps to the start of each second of the wall
clock and tells each wake-up as a JSON line {"t": time.time()}: a second it did not wake in is
one the machine itself did not run a sleeper in.

    second_ticker.py   ({"ready": true} first)
"""
import json
import math
import time


def say(event):
    print(json.dumps(event), flush=True)


def main():
    say({"ready": True})
    while True:
        now = time.time()
        say({"t": now})
        time.sleep(math.floor(now) + 1 - time.time() + 0.0005)


if __name__ == "__main__":
    main()
