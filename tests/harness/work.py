# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The user at work in another program when an alert comes: the program (editor.py, a GTK
editor run as a process of its own) and what it was given."""
import json
import os
import subprocess
import sys
import threading

from .processes import wait_for

EDITOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "editor.py")
INSTANCE = "ticora-other"


class Editor:
    """The editor on a session, covering the middle of the screen. Returns once it is shown;
    keys() tells the keys it has been given so far."""

    def __init__(self, session):
        self.session = session
        self._keys = []
        self._window = None
        self._cond = threading.Condition()
        # An X client on every desktop, GNOME's XWayland included, as the program is.
        env = dict(session.env, GDK_BACKEND="x11")
        self.proc = session.processes.start(["/usr/bin/python3", EDITOR], "editor", env,
                                            session.log_dir, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        # GTK's top-level window is the one the window manager lists.
        self.window = wait_for(lambda: self._window, timeout=15, what="the editor's window")
        wait_for(lambda: session.is_shown(self.window), timeout=15, what="the editor shown")

    def go_fullscreen(self):
        """Covers the whole screen, panels and all, as its user's full-screen key does."""
        x = self.session.x
        x.request_fullscreen(self.window)
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in x.net_wm_state(self.window),
                 timeout=10, what="the editor full screen")

    def _read(self):
        for line in self.proc.stdout:
            try:
                said = json.loads(line)
            except ValueError:
                print(f"editor: {line}", end="", file=sys.stderr)
                continue
            with self._cond:
                if "window" in said:
                    self._window = said["window"]
                if "key" in said:
                    self._keys.append(said["key"])

    def keys(self):
        with self._cond:
            return list(self._keys)

    def end(self):
        self.session.processes.stop(self.proc)
