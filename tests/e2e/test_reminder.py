#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reminder on the real program: arming, the alert at its second with its looping music,
every way of closing the alert, the error box of an incomplete reminder, and bad music files."""
import os
import sys

from harness.a11y import find
from harness.media import make_tone_mp3
from harness.processes import wait_for
from harness.program import ARMED, DISARMED, MAIN_TITLE, TEXT
from harness.testcase import DesktopTestCase, main

CLIP_SECONDS = 1.5
SLICE = 0.05  # seconds of sound per level measured
STOP_WITHIN = 0.5  # seconds from closing the alert to silence
ERROR_TITLE, ERROR_TEXT = "错误", "请输入完整信息！"


class ReminderTest(DesktopTestCase):
    desktop_options = {"audio": "pulseaudio"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        folder = os.path.join(cls.session.home, "我的 \"闹钟\" #1 100% it's")
        os.makedirs(folder)
        cls.music = make_tone_mp3(os.path.join(folder, "提醒 铃声.mp3"), seconds=CLIP_SECONDS)

    def setUp(self):
        super().setUp()
        self.app = self.start()
        self.recording = self.session.sound.record()
        self.addCleanup(self.recording.stop)

    # ---- what the user sees -------------------------------------------------------------------
    def icon(self, node):
        """Which of the two icons a box shows, by its colours: the error icon is a red disc,
        the information icon a blue letter i."""
        rgb = self.session.x.pixels(*find(node["children"], "image")["extents"])
        rgb = rgb.reshape(-1, 3).astype(int)
        r, g, b = rgb[:, 0], rgb[:, 1], rgb[:, 2]
        red = int(((r > 180) & (g < 80) & (b < 80)).sum())
        blue = int(((b > 180) & (r < 80) & (g < 80)).sum())
        if red > len(rgb) // 5 and not blue:
            return "error"
        if blue > 10 and not red:
            return "information"
        return f"unknown icon ({red} red, {blue} blue pixels)"

    def arm(self, text, music, lead=4):
        due = self.app.arm(text, music, lead=lead)
        self.app.assert_buttons(ARMED)
        return due

    def await_alert(self, due, text):
        alert = self.app.await_alert(due, text)
        self.assertEqual(self.icon(alert.node), "information")
        return alert

    def assert_loops_until_closed(self, alert, close):
        """The music sounds while the box is open, still after the clip's length, and falls
        silent once close() has closed the box; returns how long that took."""
        rec = self.recording
        shown = rec.offset(alert.seen)
        onset = wait_for(lambda: rec.first_sound(after_s=shown), timeout=5,
                         what="the music with the alert")
        self.assertGreater(rec.audible_fraction(onset, onset + 2 * CLIP_SECONDS + 0.5, SLICE),
                           0.8, "the music did not sound for longer than the clip: no loop")
        closed_at = rec.seconds()
        close()
        self.assertGreater(rec.audible_fraction(closed_at - 0.6, closed_at, SLICE), 0,
                           "the music had stopped before the box was closed")
        # Silent from STOP_WITHIN after the close for a second: stopped, not between loops.
        self.assertEqual(rec.audible_fraction(closed_at + STOP_WITHIN,
                                              closed_at + STOP_WITHIN + 1.0, SLICE), 0,
                         "the music went on after the box closed")
        last = closed_at + STOP_WITHIN
        levels = rec.levels(SLICE)
        while last > closed_at and levels[int(last / SLICE) - 1] <= 0.005:
            last -= SLICE
        return max(0.0, last - closed_at)

    def assert_gone(self, window):
        wait_for(lambda: not self.session.x.is_viewable(window), timeout=5,
                 what="the box to close")

    # ---- the tests ----------------------------------------------------------------------------
    def test_alert_fires_on_its_second_with_looping_music_that_ok_stops(self):
        app = self.app
        self.assertEqual(app.players(), [], "a player started with the program")
        due = self.arm("该喝水了，起来走走", self.music)
        ready = wait_for(app.players, what="arming with music to start a player of its own")

        alert = self.await_alert(due, "该喝水了，起来走走")

        def close():
            self.assertEqual(app.players(), ready, "the player made ready was not the one kept")
            app.press_ok(alert.window)

        stopped_after = self.assert_loops_until_closed(alert, close)
        print(f"alert seen {alert.late * 1000:.0f} ms into its second, music silent "
              f"{stopped_after * 1000:.0f} ms after OK", file=sys.stderr)
        app.assert_buttons(DISARMED)
        wait_for(lambda: not app.players(), what="the player to go with the box")
        self.assertEqual(app.audio_libraries(), [], "the program itself loaded audio libraries")
        self.assertIsNone(app.proc.poll())

    def test_closing_the_alert_any_other_way_stops_the_music(self):
        s = self.session

        def escape(box):
            self.app.wait_ready()
            s.activate(box)
            s.key("Escape")

        def title_bar_close(box):
            self.app.wait_ready()
            x, y, w, _ = s.x.geometry(box)
            _, right, top, _ = s.x.frame_extents(box)
            s.click_at(x + w + right - top // 2, y - top // 2)

        for way, close in (("Esc", escape), ("title-bar close", title_bar_close)):
            with self.subTest(way):
                alert = self.await_alert(self.arm(way, self.music), way)
                self.assert_loops_until_closed(alert, lambda: close(alert.window))
                self.assert_gone(alert.window)
                self.app.assert_buttons(DISARMED)
        self.assertIsNone(self.app.proc.poll())

    def test_empty_text_gives_the_error_box_and_arms_nothing(self):
        self.app.set_text(TEXT, "")
        due = self.app.arm("", lead=4)
        box = wait_for(lambda: self.app.windows(ERROR_TITLE), what="the error box")[0]
        error = self.app.a11y.wait_for_tree(lambda tree: find(tree, "alert", ERROR_TITLE),
                                            what="the error box on the accessibility bus")
        self.assertEqual(find(error["children"], "label")["name"], ERROR_TEXT)
        self.assertEqual(self.icon(error), "error")
        self.app.press_ok(box, ERROR_TITLE)
        self.app.assert_buttons((True, True))
        self.app.assert_quiet(until=due + 1.5)
        self.assertIsNone(self.app.proc.poll())

    def test_alert_without_playable_music_still_shows_its_box(self):
        s = self.session
        folder = os.path.join(s.home, "不是音乐")
        os.makedirs(folder, exist_ok=True)
        noise = os.path.join(folder, "杂音 #2.mp3")
        with open(noise, "wb") as f:
            f.write(os.urandom(64 * 1024))
        for what, path in (("missing file", os.path.join(folder, "没有 这个.mp3")),
                           ("directory", folder),
                           ("not an MP3", noise)):
            with self.subTest(what):
                alert = self.await_alert(self.arm(what, path), what)
                others = [n for n in self.app.tree() if n["name"] not in (MAIN_TITLE, "Ticora")]
                self.assertEqual(others, [], "something else showed up with the alert")
                self.app.wait_ready()
                s.activate(alert.window)
                s.key("Return")
                self.assert_gone(alert.window)
                # Promptly: a player stuck on the bad file would hold the program frozen.
                self.app.assert_buttons(DISARMED, within=0.6)
                self.assertIsNone(self.app.proc.poll())
        self.assertEqual(self.recording.first_sound(), None, "a bad file made a sound")


if __name__ == "__main__":
    main()
