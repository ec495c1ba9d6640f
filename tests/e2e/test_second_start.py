#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Ticora started again while it runs, as a user does who cannot find its window: the running
program comes to the front, from the tray too, with what was typed into it and its reminder
as they were, and the second start ends at once with status 0. Started from a launcher (a
menu, a dock), the launch's feedback ends as soon as the window is in front, on openbox and
on Xfce. On KDE Plasma on Wayland, where the program is an X client, it comes in front of a
native Wayland program too. Without a session bus every start is a program of its own, as it
always was."""
import os
import time

from harness.desktops import KdeWayland, Xfce
from harness.launcher import Launcher
from harness.processes import wait_for
from harness.program import ARMED, MAIN_TITLE, TEXT
from harness.testcase import DesktopTestCase, main
from harness.work import Editor

SECOND_START_ENDS_WITHIN = 10.0  # seconds, the bus's round trips and a start-up of Qt's
# From the launcher's click to the end of its busy cursor: a start-up of Qt's, and the bus.
FEEDBACK_ENDS_WITHIN = 1.0


class SecondStartCase(DesktopTestCase):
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


class SecondStartTest(SecondStartCase):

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


class LaunchFeedbackTest(SecondStartCase):
    """A second start from a launcher that shows a busy cursor until the program says it is
    done (startup notification): the first program, whose window comes to the front, says so
    for it."""

    def launched_again(self, app):
        """Starts the program again from a launcher; returns the launch's id once its feedback
        has ended."""
        launcher = Launcher(self.session)
        self.addCleanup(launcher.close)
        startup_id = launcher.begin()
        clicked = time.monotonic()
        again = self.second_start(DESKTOP_STARTUP_ID=startup_id)
        wait_for(lambda: f"remove: ID={startup_id}" in launcher.messages(), timeout=10,
                 what="the launch's feedback to end")
        ended_after = time.monotonic() - clicked
        self.assertEqual(self.ended_with(again), 0, self.session.processes.log("ticora-again"))
        self.assertLess(ended_after, FEEDBACK_ENDS_WITHIN, "the busy cursor went on too long")
        return startup_id

    def assert_in_front(self, app, startup_id):
        s = self.session
        wait_for(lambda: s.focused() == app.window and s.x.active_window() == app.window,
                 timeout=5, what="the window in front with the focus")
        self.assertEqual(s.x.startup_id(app.window), startup_id)

    def test_the_window_behind_another_program_comes_forward_and_the_feedback_ends(self):
        s = self.session
        app = self.start()
        editor = Editor(s)
        self.addCleanup(editor.end)
        s.activate(editor.window)
        self.assert_in_front(app, self.launched_again(app))

    def test_the_window_in_the_tray_comes_back_and_the_feedback_ends(self):
        s = self.session
        app = self.start()
        wait_for(lambda: s.tray_icon(app.pid), what="the tray icon")
        s.minimise(app.window)
        wait_for(lambda: s.is_hidden(app.window), what="the window in the tray")
        startup_id = self.launched_again(app)
        wait_for(lambda: s.is_shown(app.window), what="the window back from the tray")
        self.assert_in_front(app, startup_id)


class XfceLaunchFeedbackTest(LaunchFeedbackTest):
    desktop = Xfce


class KdeWaylandSecondStartTest(SecondStartTest):
    desktop = KdeWayland

    def test_a_second_start_brings_the_first_over_a_wayland_program(self):
        s = self.session
        app = self.start()
        editor = Editor(s, wayland=True)
        self.addCleanup(editor.end)
        s.activate(editor.window)
        self.assertEqual(self.ended_with(self.second_start()), 0,
                         s.processes.log("ticora-again"))
        wait_for(lambda: s.focused() == app.window and s.is_above(app.window, editor.window),
                 timeout=5, what="the window in front of the Wayland program, with the focus")


if __name__ == "__main__":
    main()
