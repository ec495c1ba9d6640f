# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A wall clock the test sets for the program alone, through libfaketime: stepped as a time
server or the user would step it, or sped up. The steady clock, which the program's timers run
on, is left alone, as a real clock change leaves it."""
import glob
import os
import time


def _library():
    libraries = glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1")
    if not libraries:
        raise RuntimeError("libfaketime is not installed")
    return libraries[0]


def fast_clock_env(rate):
    """The environment for a program whose every clock, the steady one its timers run on
    included, runs rate times as fast as the real one from its start: days pass in minutes,
    each second still a second to the program."""
    return {"LD_PRELOAD": _library(), "FAKETIME": f"+0 x{rate:g}"}


class FakeClock:
    def __init__(self, session):
        self.path = os.path.join(session.home, "clock-offset")
        self.env = {"LD_PRELOAD": _library(), "FAKETIME_TIMESTAMP_FILE": self.path,
                    "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
        self.step(0)

    def step(self, offset):
        """Sets the program's clock offset seconds off the real one, in one step; returns the
        real time.time() it was done."""
        with open(self.path + ".new", "w") as f:
            f.write(f"{offset:+d}\n")
        os.replace(self.path + ".new", self.path)
        return time.time()
