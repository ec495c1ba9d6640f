#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The test process's watchdog (processes.py): reads "+pgid" and "-pgid" lines, the process
groups the test has started and ended; at the end of its input the test is over, alive or not,
so it ends every group it still knows, with SIGTERM and then SIGKILL.

    watchdog.py < pipe
"""
import os
import signal
import sys
import time

groups = set()
for line in sys.stdin:
    (groups.add if line[0] == "+" else groups.discard)(int(line[1:]))


def signal_all(sig):
    for group in list(groups):
        try:
            os.killpg(group, sig)
        except ProcessLookupError:
            groups.discard(group)


signal_all(signal.SIGTERM)
deadline = time.monotonic() + 2
while groups and time.monotonic() < deadline:
    time.sleep(0.05)
    signal_all(0)
signal_all(signal.SIGKILL)
