#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A blank screen at the due second lights up for the alert: the X server's screen saver is off
within a second of the box, and the desktop's screen saver service is told of activity. Nothing
wakes the screen before then."""
import os
import time

from harness.processes import until, wait_for
from harness.testcase import DesktopTestCase, main

LEAD = 6
WAKES_WITHIN = 1.0  # seconds from the box to the screen saver off
HELPERS = os.path.join(os.path.dirname(__file__), "..", "harness", "helpers")


class ScreenWakeTest(DesktopTestCase):
    def start_screen_saver_service(self):
        s = self.session
        service = s.processes.start(["/usr/bin/python3", os.path.join(HELPERS, "screen_saver.py")],
                                    "screen-saver", s.env, s.log_dir)
        self.addCleanup(s.processes.stop, service)
        wait_for(lambda: "ready" in s.processes.log("screen-saver"), what="the screen saver")
        return lambda: s.processes.log("screen-saver").count("activity")

    def test_a_blank_screen_lights_up_for_the_alert(self):
        s = self.session
        told = self.start_screen_saver_service()
        app = self.start()
        due = app.arm("屏幕黑了", lead=LEAD)
        until(due - 2)
        s.x.activate_screen_saver()
        wait_for(s.x.screen_saver_on, what="the screen blanked")
        before = told()
        # Not woken ahead of its time.
        while time.time() < due - 0.2:
            self.assertTrue(s.x.screen_saver_on(), "the screen woke before the due second")
            time.sleep(0.05)
        alert = app.await_alert(due, "屏幕黑了")
        wait_for(lambda: not s.x.screen_saver_on(), timeout=WAKES_WITHIN,
                 what="the screen saver off")
        wait_for(lambda: told() > before, what="the screen saver service told of activity")
        app.press_ok(alert.window)


if __name__ == "__main__":
    main()
