# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Xfce: xfwm4 and an xfce4-panel holding only the status tray (SNI and XEmbed)."""
from .session import Session

XFCE_PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""



class Xfce(Session):
    name = "xfce"
    tray_protocol = "sni"
    current_desktop = "XFCE"
    tray_host = (["xfce4-panel", "--sm-client-disable"], "xfce4-panel")

    def _start_desktop(self):
        self._write_config("xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
                           XFCE_PANEL_CONFIG)
        self._start_xvfb()
        self._start_session_bus()
        self._start_window_manager(["xfwm4", "--compositor=off", "--sm-client-disable"],
                                   "xfwm4")

    def _sni_icon_place(self, name, path):
        # The status tray plugin runs in a process of its own, its window embedded in the panel.
        trays = [w for w in self.x.all_windows() if self.x.wm_class(w) == ("wrapper-2.0",
                 "Wrapper-2.0") and self.x.is_viewable(w)]
        return self._drawn_part(*self.x.geometry(trays[0])) if trays else None
