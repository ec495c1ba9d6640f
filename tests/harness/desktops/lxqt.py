# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""LXQt: openbox and an lxqt-panel holding only the status notifier plugin."""
from .session import Session

LXQT_PANEL_CONFIG = """[General]
__userfile__=true
panels=panel1

[panel1]
plugins=statusnotifier
position=Bottom
panelSize=32
iconSize=22
desktop=0

[statusnotifier]
type=statusnotifier
"""



class LXQt(Session):
    name = "lxqt"
    tray_protocol = "sni"
    current_desktop = "LXQt"
    tray_host = (["lxqt-panel"], "lxqt-panel")

    def _start_desktop(self):
        self._write_config("lxqt/panel.conf", LXQT_PANEL_CONFIG)
        self._start_xvfb()
        self._start_session_bus()
        self._start_window_manager(["openbox", "--sm-disable"], "openbox")

    def _sni_icon_place(self, name, path):
        panels = [w for w in self.x.all_windows() if self.x.wm_class(w) == ("lxqt-panel",
                  "lxqt-panel") and self.x.is_viewable(w)]
        return self._drawn_part(*self.x.geometry(panels[0])) if panels else None
