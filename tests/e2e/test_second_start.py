#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Ticora started again while it runs, as a user does who cannot find its window: the running
program comes to the front, from the tray too, with what was typed into it and its reminder
as they were, and the second start ends at once with status 0. Without a session bus every
start is a program of its own, as it always was."""
import os
import time

from harness.processes import wait_for
from harness.program import ARMED, MAIN_TITLE, TEXT
from harness.testcase import DesktopTestCase, main

SECOND_START_ENDS_WITHIN = 10.0  # seconds, the bus's round trips and a start-up of Qt's


class SecondStartTest(DesktopTestCase):
    desktop_per_test = True

    def second_start(self, name="ticora-again", **env):
        """Starts the program again, as the menu entry does; returns its process."""
        return self.session.processes.start([os.environ["TICORA_BINARY"]], name,
                                            dict(self.session.env, **env),
                                            self.session.log_dir)

    def ended_with(self, proc):
        wait_for(lambda: proc.poll() is not None, timeout=SECOND_START_ENDS_WITHIN,
                 what="the second start to end")
        return proc.returncode

    def windows_titled(self, title):
        x = self.session.x
        return [w for w in x.client_list() if x.title(w) == title]

    def test_a_second_start_brings_the_first_forward_from_the_tray(self):
        s = self.session
        app = self.start()
        wait_for(lambda: s.tray_icon(app.pid), what="the tray icon")
        app.set_text(TEXT, "还没写完的提醒")
        s.minimise(app.window)
        wait_for(lambda: s.is_hidden(app.window), what="the window in the tray")

        again = self.second_start()
        self.assertEqual(self.ended_with(again), 0, s.processes.log("ticora-again"))
        wait_for(lambda: s.is_shown(app.window), what="the first window back from the tray")
        self.assertEqual(self.windows_titled(MAIN_TITLE), [app.window], "one window only")
        self.assertEqual(app.read(TEXT), "还没写完的提醒", "the typed text was lost")
        self.assertIsNotNone(s.tray_icon(app.pid), "the first program's icon went")
        self.assertIsNone(s.tray_icon(again.pid), "the second start left an icon")
        wait_for(lambda: s.x.active_window() == app.window, what="the window in front")

    def test_a_second_start_leaves_an_armed_reminder_armed(self):
        s = self.session
        app = self.start()
        due = app.arm("还在等着", lead=20)
        app.assert_buttons(ARMED)
        s.minimise(app.window)
        wait_for(lambda: s.is_hidden(app.window), what="the window in the tray")
        self.assertEqual(self.ended_with(self.second_start()), 0)
        wait_for(lambda: s.is_shown(app.window), what="the first window back from the tray")
        app.assert_buttons(ARMED)
        self.assertLess(time.time(), due)
        alert = app.await_alert(due, "还在等着")
        app.press_ok(alert.window)

    def test_without_a_session_bus_each_start_is_a_program_of_its_own(self):
        # Nor an accessibility bus, which is found through it: the windows tell.
        starts = [self.second_start(name, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
                  for name in ("ticora-first", "ticora-second")]
        for proc in starts:
            self.addCleanup(self.session.processes.stop, proc)
        x = self.session.x
        wait_for(lambda: sorted(x.pid(w) for w in self.windows_titled(MAIN_TITLE))
                 == sorted(proc.pid for proc in starts), timeout=20,
                 what="a window of each start")
        self.assertEqual([proc.poll() for proc in starts], [None, None])


if __name__ == "__main__":
    main()
