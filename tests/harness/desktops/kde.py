# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""KDE Plasma 5 on X11, headless: KWin, kded5 with its StatusNotifierWatcher module, and
plasmashell with one panel that holds only the system tray, the StatusNotifierItem host; the
parts of it that KDE Plasma on Wayland (kde_wayland.py) shares are Plasma's.

Everything is configured by files in the session's own XDG_CONFIG_HOME and drawn without a
GPU: Qt Quick's software renderer, KWin without compositing.
"""
import glob
import json
import os

import dbus
import numpy

from .session import Session
from .tray import ITEM

PANEL_THICKNESS = 32

# One desktop (a plain colour, nothing to load) and a panel along the bottom with the system
# tray applet; the tray's own containment (3) is where the items are shown.
APPLETS_CONFIG = """[Containments][1]
activityId=
formfactor=0
immutability=1
lastScreen=0
location=0
plugin=org.kde.desktopcontainment
wallpaperplugin=org.kde.color

[Containments][1][Wallpaper][org.kde.color][General]
Color=64,96,128

[Containments][2]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][2][Applets][3]
immutability=1
plugin=org.kde.plasma.systemtray

[Containments][2][Applets][3][Configuration]
SystrayContainmentId=4

[Containments][2][General]
AppletOrder=3

[Containments][4]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.plasma.private.systemtray
wallpaperplugin=org.kde.image

[Containments][4][General]
extraItems=
knownItems={known}
showAllItems=true
"""

SHELL_CONFIG = f"""[PlasmaViews][Panel 2][Defaults]
thickness={PANEL_THICKNESS}

[PlasmaViews][Panel 2]
floating=0
"""

KWIN_CONFIG = """[Compositing]
Enabled=false
"""


def tray_plasmoids():
    """The plasmoids that the system tray would show by itself: the test lists them as known
    and leaves them out, so that the tray holds the program's icon alone."""
    found = []
    for path in glob.glob("/usr/share/plasma/plasmoids/*/metadata.json"):
        with open(path) as f:
            if json.load(f).get("X-Plasma-NotificationArea") == "true":
                found.append(os.path.basename(os.path.dirname(path)))
    return ",".join(sorted(found))


class Plasma(Session):
    """What KDE Plasma's sessions share, on X11 and on Wayland: kded5 (the watcher) and
    plasmashell's panel with the system tray (the host), configured by files."""
    tray_protocol = "sni"
    current_desktop = "KDE"
    tray_host = (["plasmashell", "--no-respawn"], "plasmashell")

    def _configure_plasma(self):
        self.env.update({
            "KDE_FULL_SESSION": "true",
            "KDE_SESSION_VERSION": "5",
            "QT_QUICK_BACKEND": "software",
            "LIBGL_ALWAYS_SOFTWARE": "1",
        })
        self._write_config("plasma-org.kde.plasma.desktop-appletsrc",
                           APPLETS_CONFIG.replace("{known}", tray_plasmoids()))
        self._write_config("plasmashellrc", SHELL_CONFIG)

    def _start_kded(self):
        self._start(["kded5"], "kded5")
        self._until(lambda: self.bus.has_owner("org.kde.StatusNotifierWatcher"),
                    "kded5's StatusNotifierWatcher")

    def _panel_place(self):
        """x, y, w, h of plasmashell's panel on the screen, else None."""
        raise NotImplementedError

    def _sni_icon_place(self, name, path):
        panel = self._panel_place()
        colour = self._item_colour(name, path)
        if panel is None or colour is None:
            return None
        return self._drawing_like(colour, *panel)

    def _item_colour(self, name, path):
        """The average colour of the item's own icon, as it hands it to the host."""
        try:
            pixmaps = self.bus.property(name, path, ITEM, "IconPixmap")
        except dbus.DBusException:
            return None
        if not pixmaps:
            return None
        width, height, data = max(pixmaps, key=lambda p: p[0] * p[1])
        argb = numpy.frombuffer(bytes(data), numpy.uint8).reshape(height * width, 4)
        opaque = argb[argb[:, 0] > 128]
        return opaque[:, 1:].mean(axis=0) if len(opaque) else None

    def _drawing_like(self, colour, x, y, w, h):
        """Plasma's tray holds its own items beside the program's: of the separate drawings
        along the panel, the one whose colours come nearest the icon's."""
        pixels, drawn = self._drawn_mask(x, y, w, h)
        drawn[drawn.mean(axis=1) > 0.5] = False  # the panel's own edges
        columns = numpy.flatnonzero(drawn.any(axis=0))
        if not len(columns):
            return None
        # Runs of drawn columns, split where two or more columns are blank.
        runs = numpy.split(columns, numpy.flatnonzero(numpy.diff(columns) > 2) + 1)

        def distance(run):
            part = drawn[:, run[0]:run[-1] + 1]
            shown = pixels[:, run[0]:run[-1] + 1][part]
            return numpy.abs(shown.mean(axis=0) - colour).sum()

        best = min(runs, key=distance)
        rows = numpy.flatnonzero(drawn[:, best[0]:best[-1] + 1].any(axis=1))
        return (x + int(best[0]), y + int(rows[0]), int(best[-1] - best[0]) + 1,
                int(rows[-1] - rows[0]) + 1)


class Kde(Plasma):
    """KWin on X11, drawing without compositing."""
    name = "kde"

    def _start_desktop(self):
        self._configure_plasma()
        self.env.update({
            "XDG_SESSION_TYPE": "x11",
            "QT_QPA_PLATFORM": "xcb",
            "KWIN_COMPOSE": "N",
            "QT_XCB_GL_INTEGRATION": "none",
        })
        self._write_config("kwinrc", KWIN_CONFIG)
        self._start_xvfb()
        self._start_session_bus()
        self._start_window_manager(["kwin_x11", "--replace"], "kwin_x11")
        self._start_kded()

    def _panel_place(self):
        panels = [w for w in self.x.all_windows() if self.x.wm_class(w) == ("plasmashell",
                  "plasmashell") and "_NET_WM_WINDOW_TYPE_DOCK" in self.x.window_types(w)
                  and self.x.is_viewable(w)]
        return self.x.geometry(panels[0]) if panels else None
