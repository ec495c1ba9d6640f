# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A user's hands on a desktop: clicks, keys, typing and the clipboard, through the X server as
a user's mouse and keyboard reach it (xdotool and XTEST). A part of Session, whose display and
processes it uses."""
import subprocess
import time

from ..helpers.client import Helper
from ..processes import wait_for

# Hosts and toolkits read two clicks this close together as one double click.
DOUBLE_CLICK_GAP = 0.6


class Hands:
    def _pace_click(self):
        # A test's click must read as a click of its own, not the second half of a double.
        wait = self._last_click + DOUBLE_CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        self._last_click = time.monotonic()

    def click_at(self, x, y, button=1):
        """A click at x, y on the screen."""
        self._pace_click()
        self._run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def click(self, window, x, y, button=1):
        """A click at x, y inside the window."""
        self._pace_click()
        self._run("xdotool", "mousemove", "--window", str(window), str(x), str(y),
                  "click", str(button))

    def key(self, *keys, window=None):
        """xdotool key names, e.g. "ctrl+a", "Escape"; to the focused window unless given."""
        argv = ["xdotool", "key"] + (["--window", str(window)] if window else []) + list(keys)
        self._run(*argv)

    def type_text(self, text, gap):
        """Types text as a user at the keyboard does, a key every gap seconds, Return for each
        line break, into whatever has the focus; returns at once with a function that waits
        (at most its timeout) for the last key."""
        typist = Helper(self, "typist", "typist.py", round(gap * 1000), text)
        return lambda timeout: wait_for(typist.exited, timeout=timeout, what="the typing to end")

    def press(self, x, y, button=1):
        """Holds a mouse button down at x, y on the screen; release() lets it go."""
        self._pace_click()
        self._run("xdotool", "mousemove", str(x), str(y), "mousedown", str(button))

    def release(self, button=1):
        self._run("xdotool", "mouseup", str(button))

    def move_pointer(self, x, y):
        self._run("xdotool", "mousemove", str(x), str(y))

    def set_clipboard(self, text):
        """Offers text on the clipboard, as copying it in another program does; returns the
        process offering it, which ends once one program has pasted it."""
        before = self.x.selection_owner("CLIPBOARD")
        offer = self._start(["xclip", "-selection", "clipboard", "-loops", "1", "-quiet"],
                            "clipboard", stdin=subprocess.PIPE)
        offer.stdin.write(text.encode())
        offer.stdin.close()
        self._until(lambda: self.x.selection_owner("CLIPBOARD") not in (None, before),
                    "the clipboard to hold the text", timeout=5)
        return offer
