# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Openbox with trayer, a bare XEmbed notification area."""
from .session import Session


class OpenboxTrayer(Session):
    name = "openbox"
    tray_protocol = "xembed"
    current_desktop = "Openbox"
    tray_host = (["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                  "--height", "32", "--SetDockType", "true", "--transparent", "false"],
                 "trayer")

    def _start_desktop(self):
        self._start_xvfb()
        self._start_session_bus()
        self._start_window_manager(["openbox", "--sm-disable"], "openbox")
