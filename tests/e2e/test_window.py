#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program on a headless desktop: its window, tray icon, clock line and exit."""
import datetime
import time

from harness.a11y import find
from harness.clock_line import ClockLineWatch, unexplained_skips
from harness.processes import until, wait_for
from harness.program import HOUR, MAIN_TITLE, MINUTE, SECOND, TRAY_TOOLTIP
from harness.testcase import DesktopTestCase, main

CLOCK_WATCHED_S = 5  # seconds of the clock line on the screen, each to be shown once


class WindowTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.started = datetime.datetime.now()
        self.app = self.start()
        self.x = self.session.x

    def test_window_appears_centred_with_its_caption_and_size(self):
        self.assertEqual(self.x.title(self.app.window), MAIN_TITLE)
        x, y, w, h = self.x.geometry(self.app.window)
        left, right, top, bottom = self.x.frame_extents(self.app.window)
        outer_w, outer_h = w + left + right, h + top + bottom
        self.assertLessEqual(abs(outer_w - 284), 12, (outer_w, outer_h))
        self.assertLessEqual(abs(outer_h - 268), 12, (outer_w, outer_h))
        screen_w, screen_h = self.x.screen_size()
        centre = (x - left + outer_w / 2, y - top + outer_h / 2)
        self.assertLessEqual(abs(centre[0] - screen_w / 2), 4, centre)
        self.assertLessEqual(abs(centre[1] - screen_h / 2), 40, centre)  # the tray panel

    def test_tray_icon_is_docked_with_its_tooltip(self):
        icon = wait_for(lambda: self.session.tray_icon(self.app.pid), what="the tray icon")
        self.session.move_pointer(*icon.centre())
        wait_for(lambda: [w for w in self.x.windows_of(self.app.pid) if self.x.is_viewable(w)
                          and "_NET_WM_WINDOW_TYPE_TOOLTIP" in self.x.window_types(w)],
                 timeout=10, what="the tooltip's window")
        # The tip is drawn by the program itself here (an XEmbed tray): its text is what a
        # screen reader reads from it.
        wait_for(lambda: find(self.app.tree(), "tool tip", TRAY_TOOLTIP, "showing"),
                 what=f"the tooltip {TRAY_TOOLTIP!r}")

    def test_time_boxes_hold_the_time_of_start_up(self):
        values = [self.app.read(box) for box in (HOUR, MINUTE, SECOND)]
        started = self.started.replace(microsecond=0)
        candidates = {started + datetime.timedelta(seconds=s) for s in range(-1, 4)}
        self.assertIn(values, [[str(t.hour), str(t.minute), str(t.second)] for t in candidates])

    def test_clock_line_changes_every_second(self):
        # Watched once the program has settled into the tray, as its user would see it.
        wait_for(lambda: self.session.tray_icon(self.app.pid), what="the tray icon")
        first = self.app.clock_line()
        pixels = self.x.pixels(*first["extents"])
        self.assertGreater(len(set(map(tuple, pixels.reshape(-1, 3)))), 1,
                           "the clock line is blank")
        on_screen = ClockLineWatch(self.session, self.app)
        self.addCleanup(on_screen.close)
        watched_from = time.time()
        wait_for(lambda: self.app.clock_line()["name"] != first["name"], timeout=2.5,
                 what="the clock line's text to move on")
        until(watched_from + CLOCK_WATCHED_S)
        errors = on_screen.errors(watched_from, time.time())
        self.assertEqual((unexplained_skips(errors), errors["doubled"]), ([], []),
                         f"the clock line on the screen over {errors['seconds']} s")

    def test_escape_ends_the_program_with_status_0(self):
        wait_for(lambda: self.session.tray_icon(self.app.pid), what="the tray icon")
        handle = self.session.tray_handle(self.app.pid)
        self.session.activate(self.app.window)
        self.session.key("Escape")
        self.assertEqual(self.app.exit_status(), 0)
        self.assertFalse(self.x.is_viewable(self.app.window))
        self.assertFalse(self.session.tray_shows(handle))

    def test_window_manager_close_ends_the_program(self):
        self.session.activate(self.app.window)
        self.session.key("alt+F4")
        self.assertEqual(self.app.exit_status(), 0)


if __name__ == "__main__":
    main()
