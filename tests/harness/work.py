# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The user at work in another program when an alert comes: the program (helpers/editor.py, a
GTK editor run as a process of its own) and what it was given."""
from .desktops.session import WaylandWindow
from .helpers.client import Helper
from .processes import wait_for


class Editor:
    """The editor on a session, covering the middle of the screen. Returns once it is shown;
    keys() tells the keys it has been given so far. An X client, as the program is, or where
    wayland is set, a native Wayland client of the session's compositor, whose keys the X
    server never sees."""

    def __init__(self, session, wayland=False):
        self.session = session
        backend = "wayland" if wayland else "x11"
        self._helper = Helper(session, "editor", "editor.py",
                              env=dict(session.env, GDK_BACKEND=backend))
        said = self._helper.expect(lambda said: "window" in said or "wayland" in said,
                                   timeout=15, what="the editor's window")
        # GTK's top-level window is the one the window manager lists.
        self.window = WaylandWindow(said["wayland"]) if wayland else said["window"]
        wait_for(lambda: session.is_shown(self.window), timeout=15, what="the editor shown")
        if wayland:
            # The compositor places a Wayland window itself.
            session.centre(self.window)

    def go_fullscreen(self):
        """Covers the whole screen, panels and all, as its user's full-screen key does."""
        self.session.fullscreen(self.window)

    def keys(self):
        return [said["key"] for said in list(self._helper.lines) if "key" in said]

    def end(self):
        self._helper.close()
