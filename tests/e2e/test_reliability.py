#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A reminder is never lost and never doubled, on the real program: asleep through its second,
the clock stepped over it, the clock stepped back onto it while its box is open, and the sound
server restarted before it. Each checks what the user sees and hears."""
import datetime
import os
import signal
import sys
import time

from harness.a11y import find_all
from harness.clock import FakeClock
from harness.media import make_tone_mp3
from harness.processes import until, wait_for
from harness.program import ALERT_TITLE, ARMED, DISARMED
from harness.testcase import DesktopTestCase, main

TONE_SECONDS = 30  # outlasts each test's listening, so that only OK stops it
SLICE = 0.05
LATE_BY_AT_MOST = 1.5  # seconds from the program's waking to its late alert
JUMP_AFTER = 6  # seconds from setting the program's clock to the change to summer time


class ReliabilityTest(DesktopTestCase):
    desktop_options = {"audio": "pulseaudio"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.music = make_tone_mp3(os.path.join(cls.session.home, "铃声.mp3"),
                                  seconds=TONE_SECONDS)

    def setUp(self):
        super().setUp()
        self.clock = FakeClock(self.session)
        self.app = self.start(self.clock.env)

    def record(self):
        recording = self.session.sound.record()
        self.addCleanup(recording.stop)
        return recording

    def alert_boxes(self):
        return [n for n in find_all(self.app.tree(), "alert") if n["name"] == ALERT_TITLE]

    def late_alert(self, woke, text):
        """The one alert that comes once the program can look at the clock again."""
        box = wait_for(lambda: self.app.windows(ALERT_TITLE), timeout=LATE_BY_AT_MOST + 3,
                       interval=0.02, what="the late alert")
        late_by = time.time() - woke
        print(f"late alert {late_by * 1000:.0f} ms after the program woke", file=sys.stderr)
        self.assertLess(late_by, LATE_BY_AT_MOST)
        self.app.a11y.wait_for_tree(lambda _: self.alert_boxes(), what="the alert's text")
        self.assertEqual([next(find_all(b["children"], "label"))["name"]
                          for b in self.alert_boxes()], [text])
        return box[0]

    def assert_music_until_ok(self, recording, box, shown):
        """The music plays while the box is open, and OK ends both."""
        onset = wait_for(lambda: recording.first_sound(after_s=recording.offset(shown)),
                         timeout=5, what="the music with the alert")
        self.assertGreater(recording.audible_fraction(onset, onset + 1.0, SLICE), 0.8)
        closed_at = recording.seconds()
        self.app.press_ok(box)
        self.assertEqual(recording.audible_fraction(closed_at + 0.5, closed_at + 1.5, SLICE), 0,
                         "the music went on after OK")
        self.app.assert_buttons(DISARMED)
        self.assertEqual(self.app.windows(ALERT_TITLE), [])
        self.app.assert_alive()

    def test_asleep_through_its_second_fires_once_on_waking(self):
        recording = self.record()
        due = self.app.arm("睡过了头", self.music, lead=6)
        self.app.assert_buttons(ARMED)
        until(due - 3)
        os.kill(self.app.pid, signal.SIGSTOP)  # as a laptop's suspend stops it
        until(due + 4)
        self.assertEqual(self.app.windows(ALERT_TITLE), [])
        os.kill(self.app.pid, signal.SIGCONT)
        woke = time.monotonic()
        box = self.late_alert(time.time(), "睡过了头")
        self.assert_music_until_ok(recording, box, woke)

    def test_clock_stepped_over_its_second_fires_once(self):
        recording = self.record()
        due = self.app.arm("钟拨快了", self.music, lead=5)
        until(due - 3)
        stepped = time.monotonic()
        box = self.late_alert(self.clock.step(60), "钟拨快了")
        self.assert_music_until_ok(recording, box, stepped)

    def test_clock_stepped_back_onto_its_second_while_the_box_is_open_shows_no_second_box(self):
        recording = self.record()
        due = self.app.arm("只响一次", self.music, lead=4)
        alert = self.app.await_alert(due, "只响一次")
        until(due + 2)
        # Back to a second before the due one, so that the due second comes round again.
        stepped_at = self.clock.step(-4)
        until(stepped_at + 3)
        self.assertEqual(len(self.app.windows(ALERT_TITLE)), 1, "a second box opened")
        self.assertEqual(len(self.alert_boxes()), 1, "a second box on the accessibility bus")
        self.assert_music_until_ok(recording, alert.window, alert.seen)

    def test_sound_server_restarted_before_the_alert_still_plays_its_music(self):
        due = self.app.arm("音响重启", self.music, lead=8)
        self.app.assert_buttons(ARMED)
        self.session.sound.restart()
        recording = self.record()
        self.assertLess(time.time(), due - 1, "the sound server took too long to restart")
        alert = self.app.await_alert(due, "音响重启")
        self.assert_music_until_ok(recording, alert.window, alert.seen)


class SummerTimeTest(DesktopTestCase):
    """Berlin's summer time begins on 28 March 2027: its clocks go from 01:59:59 to 03:00:00."""

    def test_reminder_due_in_the_hour_skipped_fires_as_it_ends(self):
        clock = FakeClock(self.session)
        app = self.start(dict(clock.env, TZ="Europe/Berlin"))
        summer = datetime.datetime(2027, 3, 28, 1, 0, 0, tzinfo=datetime.timezone.utc)
        # The program's clock set to a few seconds before the change, and armed for a time of
        # day in the hour skipped.
        offset = round(summer.timestamp() - JUMP_AFTER - time.time())
        clock.step(offset)
        jump = summer.timestamp() - offset  # on the real clock
        app.arm("夏令时开始了", lead=3, times=lambda *_: (2, 0, 10))
        app.assert_buttons(ARMED)
        self.assertLess(time.time(), jump - 1, "the test was too slow to arm ahead of the jump")
        alert = app.await_alert(jump, "夏令时开始了")
        shown = app.clock()
        self.assertEqual((shown.date(), shown.hour), (datetime.date(2027, 3, 28), 3))
        app.press_ok(alert.window)
        app.assert_buttons(DISARMED)


if __name__ == "__main__":
    main()
