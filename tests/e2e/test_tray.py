#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program on a headless desktop: minimising to the tray, the tray icon's toggle, an
alert while the window is away, a desktop whose tray host comes only later, and the credits
link."""
import os
import stat
import tempfile
import time

from harness.processes import wait_for
from harness.program import DISARMED, HOUR
from harness.testcase import DesktopTestCase, main

ADDRESS = "https://orvelle.dev"
AUTHOR_CAPTION, AUTHOR = "程序设计：", "Orvelle"
# How long a window is watched to see that nothing happens.
QUIET_S = 1.5
XEMBED_FOCUS_IN = 4

BROWSER_STUB = """#!/bin/sh
printf '%s %s\\n' "$(basename "$0")" "$*" >> "{log}"
"""


class TrayTestCase(DesktopTestCase):
    desktop_per_test = True

    def setUp(self):
        super().setUp()
        self.app = self.start(self.extra_env())
        self.window = self.app.window
        if self.session.want_tray:
            wait_for(lambda: self.session.tray_icon(self.app.pid), what="the tray icon")

    def extra_env(self):
        return None

    # ---- what the user sees -------------------------------------------------------------------
    def shown(self):
        return self.session.is_shown(self.window)

    def hidden(self):
        """Gone from the screen and the taskbar: unmapped and withdrawn from the window manager."""
        return self.session.is_hidden(self.window)

    def iconic(self):
        """Minimised on the taskbar: the window manager still lists it."""
        x = self.session.x
        return (not x.is_viewable(self.window) and x.wm_state(self.window) == "Iconic"
                and self.window in x.client_list())

    def assertStays(self, condition, what):
        deadline = time.monotonic() + QUIET_S
        while time.monotonic() < deadline:
            self.assertTrue(condition(), what)
            time.sleep(0.1)

    def click_tray(self, button=1):
        self.session.click_tray(self.app.pid, button)


class TrayToggleTest(TrayTestCase):
    def test_minimise_hides_and_left_clicks_toggle(self):
        s = self.session
        s.minimise(self.window)
        wait_for(self.hidden, what="the minimised window to leave the screen and the taskbar")
        self.assertIsNotNone(s.tray_icon(self.app.pid), "the tray icon stays")

        self.click_tray()
        wait_for(self.shown, what="the window back in its normal state")
        wait_for(lambda: s.x.active_window() == self.window, what="the window in front")

        self.click_tray()
        wait_for(self.hidden, what="a left click on the icon to put the window away")
        self.assertIsNotNone(s.tray_icon(self.app.pid))

        for button in (3, 2):  # right, middle
            self.click_tray(button)
            self.assertStays(self.hidden, f"button {button} leaves the hidden window alone")

        self.click_tray()
        wait_for(self.shown, what="the window back again")
        for button in (3, 2):
            self.click_tray(button)
            self.assertStays(self.shown, f"button {button} leaves the shown window alone")

    def test_toggle_holds_over_many_rounds(self):
        # Each round takes a different road to the tray; the window must come back every time.
        for round_ in range(6):
            if round_ % 2:
                self.session.minimise(self.window)
            else:
                self.click_tray()
            wait_for(self.hidden, what=f"the window put away in round {round_}")
            self.click_tray()
            wait_for(self.shown, what=f"the window back in round {round_}")
            self.assertStays(self.shown, f"the window stays back in round {round_}")

    def test_keys_stay_in_the_window_when_the_tray_hands_its_focus_to_the_icon(self):
        # An XEmbed tray tells its icon when the tray's own window gets the focus (stalonetray
        # does); the keys typed into the window after it are still the window's.
        s = self.session
        kind, icon = s.tray_handle(self.app.pid)
        if kind != "xembed":
            self.skipTest(f"the tray on {s.name} does not embed the icon")
        s.activate(self.window)
        s.x.send_xembed(icon, XEMBED_FOCUS_IN)
        s.key("ctrl+a", "7")
        wait_for(lambda: self.app.read(HOUR) == "7", what="the 7 typed into the hour box")

    def test_alert_fires_while_hidden_and_leaves_it_hidden(self):
        s = self.session
        s.activate(self.window)
        due = self.app.arm("Tea is ready", lead=6)
        s.minimise(self.window)
        wait_for(self.hidden, what="the armed window in the tray")
        self.assertLess(time.time(), due, "the reminder was set in time")

        alert = self.app.await_alert(due, "Tea is ready")
        self.assertTrue(self.hidden(), "the alert does not bring the window back")
        self.app.wait_ready()
        s.activate(alert.window)
        s.key("Return")
        wait_for(lambda: not self.app.windows("Ticora"), what="the alert box to close")

        self.assertStays(lambda: self.app.proc.poll() is None and self.hidden(),
                         "the program runs on, hidden, after the box is closed")
        self.app.assert_buttons(DISARMED)
        self.click_tray()
        wait_for(self.shown, what="the window back after the alert")

    def test_tray_host_restart_docks_the_icon_again(self):
        s = self.session
        s.stop_tray()
        self.assertStays(self.shown, "the shown window is left alone while the tray is away")
        s.start_tray()
        wait_for(lambda: s.tray_icon(self.app.pid), what="the icon docked in the new tray")
        self.click_tray()
        wait_for(self.hidden, what="the new icon's left click to put the window away")
        self.click_tray()
        wait_for(self.shown, what="the new icon's left click to bring it back")

    def test_window_comes_back_when_the_tray_goes_while_it_is_hidden(self):
        s = self.session
        s.minimise(self.window)
        wait_for(self.hidden, what="the window in the tray")
        s.stop_tray()
        wait_for(self.shown, timeout=5, what="the window back, with no tray left to reach it")


class NoTrayHostTest(TrayTestCase):
    desktop_options = {"tray": False}

    def test_taskbar_without_a_tray_host_then_the_tray_once_one_comes(self):
        s = self.session
        wait_for(self.shown, what="the main window shown")
        # No tray: minimising leaves the window on the taskbar, within the user's reach.
        s.minimise(self.window)
        wait_for(self.iconic, what="the window minimised on the taskbar")
        self.assertStays(self.iconic, "the minimised window stays within reach")
        s.activate(self.window)
        wait_for(self.shown, what="the window manager to bring the window back")

        # A tray host comes while the window is minimised: one click on the icon brings the
        # window back, the next puts it away.
        s.minimise(self.window)
        wait_for(self.iconic, what="the window minimised again, there being no tray yet")
        s.start_tray()
        wait_for(lambda: s.tray_icon(self.app.pid), what="the icon docked in the late tray")
        self.click_tray()
        wait_for(self.shown, what="one click on the icon to bring the minimised window back")
        self.click_tray()
        wait_for(self.hidden, what="the icon's next left click to put the window away")
        self.click_tray()
        wait_for(self.shown, what="the icon's click to bring it back from the tray")

        # From now on minimising puts the window away in the late tray.
        s.minimise(self.window)
        wait_for(self.hidden, what="the window put away in the tray")
        self.click_tray()
        wait_for(self.shown, what="the tray icon's click to bring it back")
        self.app.assert_alive()


class LinkTest(TrayTestCase):
    def extra_env(self):
        # Stand-ins for the browser launchers, first in PATH: they log how they were called.
        holder = tempfile.TemporaryDirectory(prefix="ticora-browser-")
        self.addCleanup(holder.cleanup)
        stubs = holder.name
        self.log = os.path.join(stubs, "launches.log")
        for name in ("xdg-open", "browser"):
            path = os.path.join(stubs, name)
            with open(path, "w") as f:
                f.write(BROWSER_STUB.format(log=self.log))
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return {"PATH": stubs + os.pathsep + os.environ.get("PATH", ""),
                "BROWSER": os.path.join(stubs, "browser")}

    def launches(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def centre_of(self, name):
        x, y, w, h = self.app.control(name)["extents"]
        return x + w // 2, y + h // 2

    def test_each_left_press_on_the_link_opens_the_address_once(self):
        s = self.session
        s.press(*self.centre_of(ADDRESS))
        wait_for(self.launches, what="the browser, before the button is let go")
        s.release()
        self.assertStays(lambda: len(self.launches()) == 1, "one launch for one press")
        name, argument = self.launches()[0].split(" ", 1)
        self.assertIn(name, ("xdg-open", "browser"))
        self.assertEqual(argument, ADDRESS)

        for where, button in ((AUTHOR_CAPTION, 1), (AUTHOR, 1), (ADDRESS, 3), (ADDRESS, 2)):
            s.click_at(*self.centre_of(where), button)
        self.assertStays(lambda: len(self.launches()) == 1,
                         "presses beside the link or with another button open nothing")

        s.click_at(*self.centre_of(ADDRESS))
        wait_for(lambda: len(self.launches()) == 2, what="a second press to open it again")
        self.assertStays(lambda: len(self.launches()) == 2, "one launch for the second press")
        self.assertTrue(self.app.proc.poll() is None, "the program runs on")


if __name__ == "__main__":
    main()
