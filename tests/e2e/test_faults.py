#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program in an unkind environment: no sound server, and the clock stepped while a
reminder is armed. Each case checks what the user sees, and that the program goes on answering
and keeps its state. (A tray host that starts after the program: test_tray.py; a second start
in the same session brings the first forward: test_second_start.py.)"""
import datetime
import os
import time

from harness.clock import FakeClock
from harness.media import make_tone_mp3
from harness.processes import wait_for
from harness.program import ARMED, DISARMED
from harness.testcase import DesktopTestCase, main

LEAD = 5        # seconds from starting to fill in a reminder to its second
PROMPTLY = 1.0  # seconds for the window to answer once the alert is closed


class NoSoundServerTest(DesktopTestCase):
    def test_alert_shows_and_closes_without_a_sound_server(self):
        d = self.session
        # No server, and none started on demand either.
        config = os.path.join(d.env["XDG_CONFIG_HOME"], "pulse")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "client.conf"), "w") as f:
            f.write("autospawn = no\n")
        music = make_tone_mp3(os.path.join(d.home, "闹钟.mp3"))
        app = self.start()
        for attempt in ("第一次", "第二次"):
            with self.subTest(attempt):
                alert = app.await_alert(app.arm(attempt, music), attempt)
                app.assert_alive()
                app.press_ok(alert.window)
                app.assert_buttons(DISARMED, within=PROMPTLY)
        self.assertNotIn("PULSE_SERVER", d.env)
        self.assertFalse(os.path.exists(os.path.join(d.env["XDG_RUNTIME_DIR"], "pulse",
                                                     "native")), "a sound server was started")


class ClockStepTest(DesktopTestCase):
    """The program on a clock that the test steps, as a time server or the user would: the
    wall clock jumps, while the system's steady clock, which timers run on, goes on as ever."""

    def setUp(self):
        super().setUp()
        self.clock = FakeClock(self.session)
        self.app = self.start(self.clock.env)

    def assert_clock_line_follows(self, offset, stepped_at):
        """The clock line shows the stepped time by the next second, give or take the time it
        takes to look."""
        def shows_it():
            expected = datetime.datetime.now() + datetime.timedelta(seconds=offset)
            return abs((self.app.clock() - expected).total_seconds()) < 1.5
        wait_for(shows_it, timeout=2.5, interval=0.1, what="the clock line to follow the step")
        self.assertLess(time.time() - stepped_at, 2.5)

    def check_step(self, offset, text):
        app = self.app
        due = app.arm(text, offset=offset, lead=LEAD + 4)
        app.assert_buttons(ARMED)
        self.assert_clock_line_follows(offset, self.clock.step(offset))
        app.press_ok(app.await_alert(due, text).window)
        app.assert_buttons(DISARMED, within=PROMPTLY)
        app.assert_alive()

    def test_reminder_fires_when_the_clock_steps_forward_to_it(self):
        self.assert_clock_line_follows(0, time.time())
        self.check_step(3600, "向前拨了一小时")

    def test_reminder_fires_when_the_clock_steps_back_to_it(self):
        # Armed for a second that has just gone by, which comes again after the step back.
        self.check_step(-120, "往回拨了两分钟")


if __name__ == "__main__":
    main()
