# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Small helpers the benchmark's files share: progress lines, and memory as text."""
import sys
import time


def log(*args):
    """A progress line on standard error, with the time of day."""
    print(time.strftime("%H:%M:%S"), *args, file=sys.stderr, flush=True)


def mib(kib):
    return f"{kib / 1024:.1f} MiB"
