# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The user at work in another program when an alert comes: the program (helpers/editor.py, a
GTK editor run as a process of its own) and what it was given."""
from .helpers.client import Helper
from .processes import wait_for


class Editor:
    """The editor on a session, covering the middle of the screen. Returns once it is shown;
    keys() tells the keys it has been given so far."""

    def __init__(self, session):
        self.session = session
        # An X client on every desktop, GNOME's XWayland included, as the program is.
        self._helper = Helper(session, "editor", "editor.py",
                              env=dict(session.env, GDK_BACKEND="x11"))
        # GTK's top-level window is the one the window manager lists.
        self.window = self._helper.expect(lambda said: "window" in said, timeout=15,
                                          what="the editor's window")["window"]
        wait_for(lambda: session.is_shown(self.window), timeout=15, what="the editor shown")

    def go_fullscreen(self):
        """Covers the whole screen, panels and all, as its user's full-screen key does."""
        x = self.session.x
        x.request_fullscreen(self.window)
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in x.net_wm_state(self.window),
                 timeout=10, what="the editor full screen")

    def keys(self):
        return [said["key"] for said in list(self._helper.lines) if "key" in said]

    def end(self):
        self._helper.close()
