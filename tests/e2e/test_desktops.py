# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A day with Ticora on each desktop its users run: the window and its tray icon, putting the
window away and getting it back from the icon, an alert with music while the user works in
another program, and the way out. Each desktop plays through one of the two sound servers."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from harness.media import make_tone_mp3  # noqa: E402
from harness.processes import wait_for  # noqa: E402
from harness.program import (MAIN_TITLE, TRAY_TOGGLE_ENTRY, TRAY_TOOLTIP, DISARMED,  # noqa: E402
                             Program)
from harness.kde import Kde  # noqa: E402
from harness.sessions import Gnome, LXQt, OpenboxTrayer, Xfce  # noqa: E402
from harness.testcase import artifacts_dir  # noqa: E402

DESKTOPS = [
    (OpenboxTrayer, "pulseaudio"),
    (Xfce, "pipewire"),
    (LXQt, "pulseaudio"),
    (Gnome, "pipewire"),
    (Kde, "pulseaudio"),
]
TONE_SECONDS = 30  # outlasts the test's listening, so that only OK can stop it
PLAYING = 0.8  # share of 50 ms slices above silence while music is heard


class DesktopDay:
    """One desktop's run, kept in one test: each step needs the state the one before left."""
    desktop = None
    sound = None

    def setUp(self):
        self.session = self.desktop(audio=self.sound)
        self.session.start()
        self.addCleanup(self.session.stop)

    def fail_with_evidence(self, error):
        """A failing step leaves a screenshot and every process's log behind."""
        name = f"desktops-{self.session.name}"
        try:
            self.session.screenshot(os.path.join(artifacts_dir(), f"{name}.png"))
        except Exception as screenshot_error:  # the evidence must not hide the failure
            print(f"no screenshot: {screenshot_error}", file=sys.stderr)
        raise AssertionError(f"{error}\n{self.session.log()}") from error

    def toggle_from_tray(self, program):
        """A user's single click on the icon, or where the host opens a menu on a single
        click, the click and then the menu's entry."""
        if self.session.tray_menu_entries(program.pid) is not None:
            self.session.click_tray_menu_entry(program.pid, TRAY_TOGGLE_ENTRY)
        else:
            self.session.click_tray(program.pid)

    def wait_shown(self, program, what):
        wait_for(lambda: self.session.is_shown(program.window), timeout=10, what=what)

    def wait_hidden(self, program, what):
        wait_for(lambda: self.session.is_hidden(program.window), timeout=10, what=what)

    def test_a_day_with_ticora(self):
        try:
            self.day()
        except AssertionError as error:
            self.fail_with_evidence(error)

    def day(self):
        s = self.session
        music = make_tone_mp3(os.path.join(s.home, "tone.mp3"), seconds=TONE_SECONDS)
        program = Program(s)
        self.addCleanup(program.end)
        self.assertEqual(s.x.title(program.window), MAIN_TITLE)
        self.wait_shown(program, "the main window shown")

        icon = wait_for(lambda: s.tray_icon(program.pid), timeout=15, what="the tray icon")
        if s.tray_protocol == "sni":
            self.assertEqual(icon.tooltip, TRAY_TOOLTIP)
        # A menu only where the host gives a single click to it; elsewhere a left click
        # reaches the program, and a right click has nothing to open.
        expected_menu = [TRAY_TOGGLE_ENTRY] if isinstance(s, Gnome) else None
        self.assertEqual(s.tray_menu_entries(program.pid), expected_menu)

        s.minimise(program.window)
        self.wait_hidden(program, "minimising to hide the window")
        for round_ in range(2):
            self.toggle_from_tray(program)
            self.wait_shown(program, f"the icon to bring the window back ({round_ + 1})")
            self.toggle_from_tray(program)
            self.wait_hidden(program, f"the icon to put the window away ({round_ + 1})")

        if s.tray_protocol == "xembed":
            # A right click does nothing: the next left click still brings the window back.
            # (The StatusNotifierItem hosts of Xfce and LXQt open an empty menu of their own
            # for an item without one, and that menu takes the next click.)
            s.click_tray(program.pid, button=3)
            self.assertFalse(s.popup_menu_shown(), "a right click opened a menu")

        # Armed from the window, then the window away and the user at work elsewhere.
        self.toggle_from_tray(program)
        self.wait_shown(program, "the window back for arming")
        s.activate(program.window)
        due = program.arm("该开会了", music=music, lead=6)
        s.minimise(program.window)
        self.wait_hidden(program, "the window away before the alert")
        other = s.start_other_program()
        s.activate(other)
        recording = s.sound.record()

        alert = program.await_alert(due, "该开会了")
        box, seen = alert.window, alert.seen
        stack = s.stacking()
        self.assertIn(box, stack)
        self.assertGreater(stack.index(box), stack.index(other),
                           "the alert lies beneath the program the user works in")
        heard_from = recording.offset(seen) + 0.3
        self.assertGreater(recording.audible_fraction(heard_from, heard_from + 1.0), PLAYING,
                           "no music with the alert")

        closed = program.press_ok(box)
        silent_from = recording.offset(closed) + 0.3
        self.assertEqual(recording.audible_fraction(silent_from, silent_from + 1.0), 0.0,
                         "the music plays on after OK")
        self.assertTrue(s.is_hidden(program.window), "the alert brought the window back")
        program.assert_buttons(DISARMED)
        program.assert_alive()

        handle = s.tray_handle(program.pid)
        self.toggle_from_tray(program)
        self.wait_shown(program, "the window back to leave")
        s.activate(program.window)
        s.key("Escape")
        self.assertEqual(program.exit_status(), 0)
        wait_for(lambda: not s.tray_shows(handle), timeout=10, what="the icon to leave the tray")


def _case(desktop, sound):
    name = f"Test{desktop.__name__}With{sound.capitalize()}"
    return name, type(name, (DesktopDay, unittest.TestCase), {"desktop": desktop, "sound": sound})


globals().update(_case(desktop, sound) for desktop, sound in DESKTOPS)


class TestTrayThatComesLater(unittest.TestCase):
    """A window minimised while there was no tray stays on the taskbar; once a tray appears,
    one click on the icon brings it back and the next puts it away."""

    def test_late_tray(self):
        with OpenboxTrayer(tray=False) as s:
            program = Program(s)
            self.addCleanup(program.end)
            wait_for(lambda: s.is_shown(program.window), timeout=10, what="the main window")
            s.minimise(program.window)
            wait_for(lambda: s.x.wm_state(program.window) == "Iconic", timeout=10,
                     what="the window minimised")
            self.assertIn(program.window, s.x.client_list(), "no tray, yet off the taskbar")
            s.start_tray()
            wait_for(lambda: s.tray_icon(program.pid), timeout=15, what="the icon in the tray")
            s.click_tray(program.pid)
            wait_for(lambda: s.is_shown(program.window), timeout=10,
                     what="one click to bring the window back")
            s.click_tray(program.pid)
            wait_for(lambda: s.is_hidden(program.window), timeout=10,
                     what="the next click to put it away")


if __name__ == "__main__":
    unittest.main(verbosity=2)
