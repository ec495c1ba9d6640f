# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Openbox with a stand-alone XEmbed notification area: stalonetray, or trayer on a Debian that
has no stalonetray (Debian 12; unstable has only stalonetray)."""
import shutil

from .session import Session

STALONETRAY = ["stalonetray", "--geometry", "1x1-0-0", "--grow-gravity", "E", "--icon-size",
               "32", "--window-type", "dock", "--window-strut", "bottom", "--skip-taskbar",
               "--sticky"]
TRAYER = ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
          "--height", "32", "--SetDockType", "true", "--transparent", "false"]


def _stand_alone_tray():
    argv = STALONETRAY if shutil.which("stalonetray") else TRAYER
    return argv, argv[0]


class Openbox(Session):
    name = "openbox"
    tray_protocol = "xembed"
    current_desktop = "Openbox"
    tray_host = _stand_alone_tray()

    def _start_desktop(self):
        self._start_xvfb()
        self._start_session_bus()
        self._start_window_manager(["openbox", "--sm-disable"], "openbox")
