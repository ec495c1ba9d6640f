# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""KDE Plasma 5 on Wayland, headless: kwin_wayland on a virtual screen with Xwayland for X
clients, kded5 and plasmashell's system tray as on X11 (kde.py's Plasma), plasmashell itself a
Wayland client.

The user's keys and clicks go in through KWin's fake-input protocol (tests/support/
kwin_fake_input.cpp, built with the tests), so that they take the compositor's own input path
and reach whatever it gives the focus. Windows are read and handled through KWin's scripting
(kwin_helpers.js), which answers on KWin's output; the screen is read through KWin's
ScreenShot2, as Xwayland's root window shows none of it.
"""
import json
import os
import shutil

import dbus
import numpy

from ..helpers.client import Helper
from ..png import write_png
from ..processes import wait_for
from .kde import Plasma
from .session import CompositorWindows

KWIN = "org.kde.KWin"
SCRIPTING = "org.kde.kwin.Scripting"
SCREENSHOT = "org.kde.KWin.ScreenShot2"
SCRIPT_ANSWERS_WITHIN_S = 10.0
# Linux key codes (linux/input-event-codes.h) of xdotool's key names, on KWin's default US
# layout.
KEY_CODES = {
    **{c: 2 + i for i, c in enumerate("1234567890")},
    **{c: 16 + i for i, c in enumerate("qwertyuiop")},
    **{c: 30 + i for i, c in enumerate("asdfghjkl")},
    **{c: 44 + i for i, c in enumerate("zxcvbnm")},
    **{f"F{n}": 58 + n for n in range(1, 11)},
    "Escape": 1, "minus": 12, "equal": 13, "BackSpace": 14, "Tab": 15, "Return": 28,
    "ctrl": 29, "Control_L": 29, "semicolon": 39, "apostrophe": 40, "shift": 42,
    "Shift_L": 42, "comma": 51, "period": 52, "slash": 53, "alt": 56, "Alt_L": 56,
    "space": 57, "Home": 102, "Up": 103, "Page_Up": 104, "Left": 105, "Right": 106,
    "End": 107, "Down": 108, "Page_Down": 109, "Insert": 110, "Delete": 111, "super": 125,
}
TYPED_NAMES = {" ": "space", "\n": "Return", ",": "comma", ".": "period", "-": "minus"}
BUTTON_CODES = {1: 272, 2: 274, 3: 273}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
# QImage formats ScreenShot2 hands over: 32-bit pixels, B, G, R first on a little-endian
# machine; or R, G, B, in that order.
BGR_FORMATS = {4, 5, 6}  # RGB32, ARGB32, ARGB32_Premultiplied
RGB_FORMATS = {16, 17, 18}  # RGBX8888, RGBA8888, RGBA8888_Premultiplied

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       "kwin_helpers.js")) as _helpers:
    KWIN_HELPERS = _helpers.read()


def fake_input_program():
    """The tests' KWin fake-input client: TICORA_KWIN_FAKE_INPUT, else the one built beside the
    program under test."""
    return os.environ.get("TICORA_KWIN_FAKE_INPUT") or os.path.join(
        os.path.dirname(os.environ["TICORA_BINARY"]), "tests", "kwin_fake_input")


def key_codes(combination):
    """An xdotool key combination ("ctrl+a", "A") as the fake-input client's key codes."""
    codes = []
    for name in combination.split("+"):
        if len(name) == 1 and name.isupper():
            codes += [KEY_CODES["shift"], KEY_CODES[name.lower()]]
        elif name in KEY_CODES:
            codes.append(KEY_CODES[name])
        else:
            raise ValueError(f"no key code for {name!r}")
    return "+".join(map(str, codes))


class KdeWayland(CompositorWindows, Plasma):
    """kwin_wayland with Xwayland, kded5 (the watcher) and plasmashell's panel with the system
    tray (the host), as a Plasma 5.27 Wayland session runs."""
    name = "kde-wayland"
    wayland = True
    # plasmashell on Qt's Wayland plugin; the program under test stays an X client.
    tray_host = (["env", "QT_QPA_PLATFORM=wayland", "plasmashell", "--no-respawn"],
                 "plasmashell")

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._hands = None
        self._requests = self._scripts = 0

    def _start_desktop(self):
        program = fake_input_program()
        if not os.access(program, os.X_OK):
            raise RuntimeError(f"no {program}: it is built with the tests where Wayland's "
                               "development files are (libwayland-dev, libwayland-bin, "
                               "plasma-wayland-protocols)")
        self._configure_plasma()
        self.env.update({
            "XDG_SESSION_TYPE": "wayland",
            "WAYLAND_DISPLAY": "wayland-ticora",
            # Fake input and screenshots for clients that are not part of Plasma.
            "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
            "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
        })
        self._make_x11_sockets_dir()
        self._start_session_bus()
        # The installed binary carries file capabilities, which a container refuses to run; a
        # plain copy has none.
        kwin = shutil.copy("/usr/bin/kwin_wayland", os.path.join(self.home, "kwin_wayland"))
        # KWin starts that once Xwayland is up, with its DISPLAY.
        display_file = os.path.join(self.home, "xwayland-display")
        reporter = os.path.join(self.home, "report-display")
        with open(reporter, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" '
                    f'> {display_file}.part && mv {display_file}.part {display_file}\n')
        os.chmod(reporter, 0o755)
        width, height = self.screen
        self._start([kwin, "--virtual", "--xwayland", "--width", str(width), "--height",
                     str(height), "--socket", self.env["WAYLAND_DISPLAY"], "--", reporter],
                    "kwin_wayland")
        self._until(lambda: os.path.exists(display_file), "Xwayland")
        with open(display_file) as f:
            display, xauthority = f.read().split("\n")[:2]
        self.env["DISPLAY"] = display
        if xauthority:
            self.env["XAUTHORITY"] = xauthority
        self.x = self._until(self._connect_x, "a connection to Xwayland")
        self._hands = Helper(self, "fake-input", [program], requests=True, ready=10)
        # What the bus starts for plasmashell (kactivitymanagerd) must find the session, as
        # startplasma-wayland hands it over.
        self.bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "UpdateActivationEnvironment", self.env, signature="a{ss}")
        self._start_kded()

    def stop(self):
        if self._hands is not None:
            self._hands.close()
            self._hands = None
        super().stop()

    # ---- KWin's scripting -------------------------------------------------------------------
    def _kwin(self, expression):
        """Runs a script in KWin, with the helpers, and returns the expression's value."""
        self._scripts += 1
        token = str(self._scripts)
        path = os.path.join(self.home, f"kwin-script-{token}.js")
        with open(path, "w") as f:
            f.write(f"{KWIN_HELPERS}\nticora.reply({token}, () => ({expression}));\n")
        log = os.path.join(self.log_dir, "kwin_wayland.log")
        seen = os.path.getsize(log)
        plugin = f"ticora-{token}"
        script = self.bus.call(KWIN, "/Scripting", SCRIPTING, "loadScript", path, plugin,
                               signature="ss")
        if script < 0:
            raise RuntimeError(f"KWin did not load the script {path}")
        marker = f"ticora-reply {token} "

        def answer():
            with open(log, errors="replace") as f:
                f.seek(seen)
                for line in f:
                    # A line still being written is read again on the next round.
                    if marker in line and line.endswith("\n"):
                        return json.loads(line.split(marker, 1)[1])
            return None
        try:
            self.bus.call(KWIN, f"/{script}", "org.kde.kwin.Script", "run")
            said = wait_for(answer, timeout=SCRIPT_ANSWERS_WITHIN_S, interval=0.02,
                            what=f"KWin's answer to {expression}")
        finally:
            self.bus.call(KWIN, "/Scripting", SCRIPTING, "unloadScript", plugin, signature="s")
            os.remove(path)
        if "error" in said:
            raise RuntimeError(f"KWin's script {expression} failed: {said['error']}")
        return said.get("value")

    def _compositor(self, call):
        return self._kwin(f"ticora.{call}")

    def _panel_place(self):
        return self._kwin("ticora.panel()")

    # ---- the screen, as KWin draws it -------------------------------------------------------
    def pixels(self, x, y, w, h):
        read_end, write_end = os.pipe()
        try:
            with os.fdopen(read_end, "rb") as pipe:
                try:
                    said = self.bus.call(KWIN, "/org/kde/KWin/ScreenShot2", SCREENSHOT,
                                         "CaptureArea", x, y, w, h, {},
                                         dbus.types.UnixFd(write_end),
                                         signature="iiuua{sv}h", timeout=30)
                finally:
                    os.close(write_end)
                data = pipe.read()  # KWin writes it after its answer, and closes its end
        except dbus.DBusException as error:
            raise RuntimeError(f"KWin took no screenshot: {error}") from error
        width, height, stride = said["width"], said["height"], said["stride"]
        rows = numpy.frombuffer(data, numpy.uint8)[:height * stride].reshape(height, stride)
        pixels = rows[:, :width * 4].reshape(height, width, 4)
        if said["format"] in BGR_FORMATS:
            return pixels[:, :, 2::-1]
        if said["format"] in RGB_FORMATS:
            return pixels[:, :, :3]
        raise RuntimeError(f"KWin's screenshot came in QImage format {said['format']}")

    def screenshot(self, path):
        width, height = self.screen
        write_png(path, numpy.ascontiguousarray(self.pixels(0, 0, width, height)))
        return path

    # ---- the user's hands, through the compositor -------------------------------------------
    def _ask(self, request, timeout=10.0):
        """Sends the fake-input client a request; returns a function that waits, at most its
        timeout, for the client to have carried it out."""
        self._requests += 1
        since = self._requests - 1
        self._hands.send_line(request)

        def done(timeout=timeout):
            said = self._hands.expect(lambda _line: True, since=since, timeout=timeout,
                                      what=f"the fake-input client to do {request!r}")
            if "done" not in said:
                raise RuntimeError(f"the fake-input client could not {request!r}: {said}")
        return done

    def key(self, *keys, window=None):
        """xdotool's key names, pressed on KWin's fake keyboard to whatever has the focus
        (window is not used: the compositor decides, as for a user's keyboard)."""
        for combination in keys:
            self._ask(f"key {key_codes(combination)}")()

    def type_text(self, text, gap):
        """As on the other desktops, one key every gap seconds, on the fake-input client's own
        clock; through the compositor, which counts them as the user's."""
        codes = " ".join(key_codes(TYPED_NAMES.get(c, c)) for c in text)
        return self._ask(f"type {round(gap * 1000)} {codes}")

    def move_pointer(self, x, y):
        self._ask(f"move {x} {y}")()

    def press(self, x, y, button=1):
        self._pace_click()
        self.move_pointer(x, y)
        self._ask(f"button {BUTTON_CODES[button]} press")()

    def release(self, button=1):
        self._ask(f"button {BUTTON_CODES[button]} release")()

    def click_at(self, x, y, button=1):
        self.press(x, y, button)
        self.release(button)

    def click(self, window, x, y, button=1):
        left, top, _w, _h = self.x.geometry(window)
        self.click_at(left + x, top + y, button)
