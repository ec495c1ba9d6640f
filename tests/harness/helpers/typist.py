#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Types text through XTEST into whatever has the focus, as a user at the keyboard does: one key
every GAP_MS on a schedule of its own, so that a slow key does not push the rest back; Return
for each line break. Ends after the last key.

    typist.py GAP_MS TEXT   (the display from DISPLAY and XAUTHORITY)
"""
import sys
import time

import Xlib.ext.xtest
import Xlib.X
import Xlib.XK

from harness.x11 import X


def main(gap_ms, text):
    x = X.for_watching()
    names = {" ": "space", "\n": "Return", ",": "comma", ".": "period"}
    codes = [x.display.keysym_to_keycode(Xlib.XK.string_to_keysym(names.get(c, c)))
             for c in text]
    start = time.monotonic()
    for i, code in enumerate(codes):
        time.sleep(max(0.0, start + i * gap_ms / 1000 - time.monotonic()))
        Xlib.ext.xtest.fake_input(x.display, Xlib.X.KeyPress, code)
        Xlib.ext.xtest.fake_input(x.display, Xlib.X.KeyRelease, code)
        x.display.sync()


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
