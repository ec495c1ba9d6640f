# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""unittest glue: one desktop for all the tests of a class, a program started afresh by each
test, and a screenshot with every process's log when a test fails."""
import os
import sys
import time
import unittest

from .program import Program
from .desktops import Openbox


def artifacts_dir():
    path = os.environ.get("TICORA_ARTIFACTS") or "/tmp/ticora-artifacts"
    os.makedirs(path, exist_ok=True)
    return path


class DesktopTestCase(unittest.TestCase):
    desktop = Openbox
    desktop_options = {}  # e.g. {"audio": "pulseaudio"} or {"tray": False}
    # A desktop of its own for each test, for tests that change the desktop itself.
    desktop_per_test = False

    @classmethod
    def setUpClass(cls):
        if not cls.desktop_per_test:
            cls.session = cls._start_session()
            cls.addClassCleanup(cls.session.stop)

    @classmethod
    def _start_session(cls):
        session = cls.desktop(**cls.desktop_options)
        session.start()
        # The test's clock must read as the program's does.
        os.environ["TZ"] = session.env["TZ"]
        time.tzset()
        return session

    def setUp(self):
        if self.desktop_per_test:
            self.session = self._start_session()
            self.addCleanup(self.session.stop)
        self.addCleanup(self._evidence_of_failure)

    def start(self, extra_env=None, **kwargs):
        program = Program(self.session, extra_env, **kwargs)
        self.addCleanup(program.end)
        return program

    def fail_with_evidence(self, error, name):
        """Fails with error and every process's log, leaving a screenshot of the screen as it
        is now as <name>.png: for a test whose own cleanups (programs ended, windows closed)
        would take away what shows the failure before the usual screenshot, taken after them."""
        self._screenshot(name)
        self._evidence_taken = True
        raise AssertionError(f"{error}\n{self.session.log()}") from error

    def _screenshot(self, name):
        path = os.path.join(artifacts_dir(), f"{name}.png")
        try:
            self.session.screenshot(path)
        except Exception as error:  # the evidence must not hide the failure
            print(f"no screenshot: {error}", file=sys.stderr)
        return path

    def _failed(self):
        """Whether this test has failed so far. (Its outcome's success flag is no guide: each
        cleanup runs with it set afresh.)"""
        result = getattr(getattr(self, "_outcome", None), "result", None)
        return result is not None and any(getattr(test, "test_case", test) is self  # subtests
                                          for test, _ in result.failures + result.errors)

    def _evidence_of_failure(self):
        if not self._failed() or getattr(self, "_evidence_taken", False):
            return
        path = self._screenshot(".".join(self.id().rsplit(".", 2)[-2:]))
        print(f"screenshot: {path}\n{self.session.log()}", file=sys.stderr)


def main():
    unittest.main(verbosity=2)
