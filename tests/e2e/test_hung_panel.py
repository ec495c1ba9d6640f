#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A panel that hangs across the due second, while the window waits in its tray: the alert
comes on its second all the same, the window is not taken out of the tray for it, and once the
panel answers again a click on the tray icon brings the window back. On LXQt and Xfce, whose
panels host the tray as StatusNotifierItems and own the watcher that the program would ask."""
import time

from harness.desktops import LXQt, Xfce
from harness.processes import until, wait_for
from harness.testcase import DesktopTestCase, main

LEAD = 8      # seconds from arming to the due second
HUNG_FOR = 30  # seconds the panel hangs for, the due second among them


class HungPanelTestCase(DesktopTestCase):
    desktop_per_test = True

    def test_a_hung_panel_costs_the_alert_nothing(self):
        s = self.session
        app = self.start()
        wait_for(lambda: s.tray_icon(app.pid), what="the tray icon")
        due = app.arm("面板卡住了", lead=LEAD)
        s.minimise(app.window)
        wait_for(lambda: s.is_hidden(app.window), what="the window in the tray")
        until(due - 2)
        s.pause_tray()
        self.addCleanup(s.resume_tray)
        hung_until = due - 2 + HUNG_FOR
        alert = app.await_alert(due, "面板卡住了")
        app.press_ok(alert.window)
        while time.time() < hung_until:
            self.assertTrue(s.is_hidden(app.window),
                            "the window left the tray while the panel hung")
            app.assert_alive()
        s.resume_tray()
        s.click_tray(app.pid)
        wait_for(lambda: s.is_shown(app.window), what="the window back from the tray")


class LXQtHungPanelTest(HungPanelTestCase):
    desktop = LXQt


class XfceHungPanelTest(HungPanelTestCase):
    desktop = Xfce


del HungPanelTestCase

if __name__ == "__main__":
    main()
