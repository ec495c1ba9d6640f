# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Headless desktops for end-to-end tests, each behind one interface (session.Session), one to
a file: openbox with a stand-alone XEmbed tray, Xfce, LXQt, GNOME Shell and KDE Plasma on X11 and
on Wayland (hosts of StatusNotifierItems)."""
from .gnome import Gnome
from .kde import Kde
from .kde_wayland import KdeWayland
from .lxqt import LXQt
from .openbox import Openbox
from .xfce import Xfce

__all__ = ["Gnome", "Kde", "KdeWayland", "LXQt", "Openbox", "Xfce"]
