# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The GNOME desktop. The shell clicks and types for the test, and finds the tray's icons and
their menus, through helpers of its own, written in gnome_shell_helpers.js."""
import json
import os

import dbus

from ..processes import wait_for
from .session import CompositorWindows, Session

SHELL = "org.gnome.Shell"
SHELL_PATH = "/org/gnome/Shell"
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
STALL_S = 0.7  # a busy shell's stall

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       "gnome_shell_helpers.js")) as _helpers:
    SHELL_HELPERS = _helpers.read()


class Gnome(CompositorWindows, Session):
    """GNOME Shell, headless on Wayland, with XWayland for X clients and the AppIndicator
    extension as the StatusNotifierItem host, as Debian 12's default desktop runs."""
    name = "gnome"
    tray_protocol = "sni"
    current_desktop = "GNOME"
    wayland = True
    # The extension opens an item's menu on a single primary click.
    menu_button = 1

    def _start_desktop(self):
        self._start_session_bus()
        # The shell makes system-bus proxies at start-up and stops if it finds no bus.
        self._start_bus("system-bus", "DBUS_SYSTEM_BUS_ADDRESS")
        # With no shell running, this only writes the setting the shell reads at start-up.
        self._run("gnome-extensions", "enable", APPINDICATOR, timeout=30)
        self._make_x11_sockets_dir()
        width, height = self.screen
        self.env["WAYLAND_DISPLAY"] = "wayland-ticora"
        # Without logind to talk to it stops; in a mount namespace of its own, /run/systemd is
        # empty and it runs as a plain headless compositor.
        shell = (f"mkdir -p /run/systemd && mount -t tmpfs none /run/systemd && exec gnome-shell "
                 f"--headless --wayland --wayland-display={self.env['WAYLAND_DISPLAY']} "
                 f"--virtual-monitor {width}x{height} --unsafe-mode")
        self._start(["unshare", "-m", "sh", "-c", shell], "gnome-shell",
                    env=dict(self.env, MUTTER_DEBUG="focus,x11", MUTTER_VERBOSE="1"))
        self._until(self._started_up, "GNOME Shell's start-up")
        # It starts in the overview, which covers the windows, and with a banner warning of a
        # session as root.
        self._eval("imports.ui.main.overview.hide(); "
                   "imports.ui.main.messageTray.getSources().forEach(s => s.destroy()); true")
        self._until(lambda: not self._eval("imports.ui.main.overview.visible"),
                    "the overview to close", timeout=10)
        self.env["DISPLAY"] = self._eval("imports.gi.GLib.getenv('DISPLAY')")
        xauthority = self._eval("imports.gi.GLib.getenv('XAUTHORITY')")
        if xauthority:
            self.env["XAUTHORITY"] = xauthority
        if not self.env["DISPLAY"]:
            raise RuntimeError("GNOME Shell has no XWayland display")
        self.x = self._until(self._connect_x, "XWayland")
        # The extension's watcher, and the host it registers itself, come with the shell.
        self._until(self._watcher_ready, "the AppIndicator extension's watcher")

    def _started_up(self):
        try:
            return self._eval("global._ticora.ready()")
        except dbus.DBusException:  # not on the bus yet, or its Eval not yet there
            return False

    def _eval(self, script):
        """Runs JavaScript in the shell (allowed in unsafe mode) and returns its value."""
        ok, result = self.bus.call(SHELL, SHELL_PATH, SHELL, "Eval",
                                   SHELL_HELPERS + script, signature="s")
        if not ok:
            raise RuntimeError(f"GNOME Shell could not run {script!r}: {result}")
        return json.loads(result) if result else None

    def _icon(self, name):
        for icon in self._eval("global._ticora.icons()"):
            if icon["busName"] == name or self.bus.pid_of(icon["busName"]) == \
                    self.bus.pid_of(name):
                return icon
        return None

    def tray_shows(self, handle):
        return super().tray_shows(handle) or any(
            icon["busName"] == handle[1] for icon in self._eval("global._ticora.icons()"))

    def _sni_icon_place(self, name, path):
        icon = self._icon(name)
        return tuple(icon["box"]) if icon and icon["shown"] else None

    def click_at(self, x, y, button=1):
        self._pace_click()
        self._eval(f"global._ticora.click({x}, {y}, {button}); true")

    def click(self, window, x, y, button=1):
        left, top, _w, _h = self.x.geometry(window)
        self.click_at(left + x, top + y, button)

    def key(self, *keys, window=None):
        """xdotool's key names, typed on the compositor's virtual keyboard to whatever has
        the focus (window is not used: the compositor decides, as for a user's keyboard)."""
        for combination in keys:
            names = [{"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}.get(k, k)
                     for k in combination.split("+")]
            keyvals = ", ".join(f"imports.gi.Clutter.KEY_{n}" for n in names)
            self._eval(f"global._ticora.key([{keyvals}]); true")

    def type_text(self, text, gap):
        """As on the other desktops, typed on the compositor's virtual keyboard: keys sent into
        XWayland directly would never pass through the shell, which would then not count them
        as the user's."""
        names = {" ": "space", "\n": "Return", ",": "comma", ".": "period"}
        keyvals = ", ".join(f"imports.gi.Clutter.KEY_{names.get(c, c)}" for c in text)
        self._eval(f"global._ticora.type([{keyvals}], {round(gap * 1000)}); true")
        return lambda timeout: wait_for(lambda: self._eval("global._ticora.keysLeft") == 0,
                                        timeout=timeout, what="the typing to end")

    # ---- windows, native Wayland ones among them ------------------------------------------
    def _compositor(self, call):
        return self._eval(f"global._ticora.{call}")

    def stall_when_shown(self, pid):
        """Has the shell stall STALL_S seconds, once, just after a window of that program comes
        up, as a busy desktop does; stalled() tells whether it has."""
        self._eval(f"global._ticora.stallOnce({pid}, {round(STALL_S * 1000)}); true")
        before = self._eval("global._ticora.stalled")
        return lambda: self._eval("global._ticora.stalled") > before

    def click_tray_menu_entry(self, pid, caption):
        item = self._sni_item(pid)
        if item is None:
            raise AssertionError("the program has no item on the watcher")
        self.click_tray(pid, self.menu_button)
        icon = self._until(lambda: (i := self._icon(item[0])) and i["menuOpen"] and i,
                           "the icon's menu to open", timeout=10)
        boxes = [box for text, box in icon["entries"] if text.replace("_", "") == caption]
        if not boxes:
            raise AssertionError(f"the icon's menu has no entry {caption!r}: "
                                 f"{[text for text, _ in icon['entries']]}")
        x, y, w, h = boxes[0]
        self.click_at(x + w // 2, y + h // 2)
        self._until(lambda: not (self._icon(item[0]) or {}).get("menuOpen"),
                    "the icon's menu to close", timeout=10)

    def screenshot(self, path):
        ok, _used = self.bus.call(SHELL, "/org/gnome/Shell/Screenshot",
                                  "org.gnome.Shell.Screenshot", "Screenshot", False, False, path,
                                  signature="bbs", timeout=30)
        if not ok:
            raise RuntimeError("GNOME Shell took no screenshot")
        return path

