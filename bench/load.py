# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""What else the machine was doing during the run, for the report: the load average, and the
builds, test runs and other desktops that ran beside the benchmark, with their CPU time."""
import os
import statistics
import threading

import psutil

BUSY = ("cc1plus", "ninja", "ctest", "Xvfb")
EVERY_S = 5.0


class LoadSampler:
    def __init__(self):
        self.loads = []
        self.seen = {}  # pid: (name, CPU seconds when first seen, CPU seconds when last seen)
        self._me = psutil.Process()
        self._own = set()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _is_own(self, process):
        # The benchmark's own desktops are not other load. Its descendants are remembered, so
        # that a server orphaned while its desktop is torn down still counts as its own, and
        # its ancestry is looked up, so that one started since the list was taken does too.
        if process.pid in self._own:
            return True
        try:
            own = any(parent.pid == self._me.pid for parent in process.parents())
        except psutil.Error:
            return False
        if own:
            self._own.add(process.pid)
        return own

    def _look(self):
        self._own.update(p.pid for p in self._me.children(recursive=True))
        for process in psutil.process_iter(["name", "cpu_times"]):
            if process.info["name"] not in BUSY or self._is_own(process):
                continue
            times = process.info["cpu_times"]
            if times is None:
                continue
            cpu = times.user + times.system
            first = self.seen.get(process.pid, (None, cpu, cpu))[1]
            self.seen[process.pid] = (process.info["name"], first, cpu)

    def _run(self):
        while True:
            self.loads.append(os.getloadavg()[0])
            self._look()
            if self._stop.wait(EVERY_S):
                return

    def summary(self):
        self._stop.set()
        self._thread.join()
        if not self.loads:
            return "not sampled"
        text = (f"1-minute load average {min(self.loads):.2f} to {max(self.loads):.2f} "
                f"(median {statistics.median(self.loads):.2f})")
        if not self.seen:
            return text + "; no other builds, tests or desktops were running"
        others = {}
        for name, first, last in self.seen.values():
            count, cpu = others.get(name, (0, 0.0))
            others[name] = (count + 1, cpu + last - first)
        listed = ", ".join(f"{count} {name} ({cpu:.1f} s of CPU)"
                           for name, (count, cpu) in sorted(others.items()))
        return text + f"; other processes that were running: {listed}"
