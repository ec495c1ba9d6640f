"""A wall clock the test sets for the program alone, through libfaketime: stepped as a time
server or the user would step it, or sped up. The steady clock, which the program's timers run
on, is left alone, as a real clock change leaves it."""
import glob
import os
import time


class FakeClock:
    def __init__(self, session):
        libraries = glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1")
        if not libraries:
            raise RuntimeError("libfaketime is not installed")
        self.path = os.path.join(session.home, "clock-offset")
        self.env = {"LD_PRELOAD": libraries[0], "FAKETIME_TIMESTAMP_FILE": self.path,
                    "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}
        self.step(0)

    def step(self, offset):
        """Sets the program's clock offset seconds off the real one, in one step; returns the
        real time.time() it was done."""
        return self._write(f"{offset:+d}")

    def speed_up(self, rate, offset=0):
        """From now on the program's clock runs rate times as fast, offset seconds ahead."""
        return self._write(f"{offset:+d} x{rate:g}")

    def _write(self, spec):
        with open(self.path + ".new", "w") as f:
            f.write(spec + "\n")
        os.replace(self.path + ".new", self.path)
        return time.time()
