# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Finding and working the program's icon in a desktop's tray, by either protocol: an XEmbed
tray, where the icon is a window the tray embeds, or a StatusNotifierItem host, where it is an
item on the session bus that the host draws. A part of Session, whose display, bus and
processes it uses; each desktop says where its host draws the items (_sni_icon_place)."""
import os
import signal
from dataclasses import dataclass

import dbus
import numpy

from ..processes import wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"


@dataclass
class TrayIcon:
    tooltip: str  # SNI: the item's ToolTip title; XEmbed: None, it is drawn only on hover
    x: int
    y: int
    w: int
    h: int

    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2


def _item_address(item):
    """(bus name, object path) of a watcher's entry: "name/path", "name@/path" (GNOME's
    extension), or a bare name on the default path."""
    at = item.find("@/")
    if at < 0:
        at = item.find("/")
    return (item[:at], item[at:].lstrip("@")) if at >= 0 else (item, ITEM_PATH)


class Tray:
    tray_protocol = None  # "xembed" or "sni"
    # The button a user clicks on a tray icon to get the host's menu for it.
    menu_button = 3
    # The process that hosts the tray, where it is one of its own: its command line and name.
    # None where the tray is part of the desktop and comes up with it.
    tray_host = None

    def start_tray(self):
        argv, name = self._separate_tray_host()
        self._tray_host = self._start(argv, name)
        self._until(self._tray_ready, f"{name}'s tray")

    def stop_tray(self):
        self._separate_tray_host()
        self.processes.stop(self._tray_host)
        self._tray_host = None

    def pause_tray(self):
        """Stops the tray host where it stands, as a panel that hangs: SIGSTOP to its process
        group, its plugins and StatusNotifierItem watcher with it."""
        self._separate_tray_host()
        os.killpg(os.getpgid(self._tray_host.pid), signal.SIGSTOP)

    def resume_tray(self):
        """Lets a paused tray host go on."""
        self._separate_tray_host()
        os.killpg(os.getpgid(self._tray_host.pid), signal.SIGCONT)

    def _separate_tray_host(self):
        if self.tray_host is None:
            raise NotImplementedError(f"no separate tray host on {self.name}")
        return self.tray_host

    def _tray_ready(self):
        if self.tray_protocol == "xembed":
            return self.x.selection_owner("_NET_SYSTEM_TRAY_S0")
        return self._watcher_ready()

    def tray_icon(self, pid):
        """The program's icon, once the host shows it, else None."""
        if self.tray_protocol == "xembed":
            return self._xembed_icon(pid)
        item = self._sni_item(pid)
        if item is None:
            return None
        place = self._sni_icon_place(*item)
        return TrayIcon(self._sni_tooltip(*item), *place) if place else None

    def tray_handle(self, pid):
        """Something that names the program's icon in the tray after the program has gone:
        its embedded window, or its item's bus name."""
        if self.tray_protocol == "xembed":
            icon = self._xembed_window(pid)
            return ("xembed", icon) if icon else None
        item = self._sni_item(pid)
        return ("sni", item[0]) if item else None

    def tray_shows(self, handle):
        """Whether the tray still holds the icon tray_handle() named."""
        kind, value = handle
        if kind == "xembed":
            return self.x.is_viewable(value)
        try:
            items = self.bus.property(WATCHER, WATCHER_PATH, WATCHER,
                                      "RegisteredStatusNotifierItems")
        except dbus.DBusException:
            return False
        return any(_item_address(item)[0] == value for item in items)

    def click_tray(self, pid, button=1):
        """A user's single click on the program's icon."""
        icon = self._until(lambda: self.tray_icon(pid), "the program's tray icon", timeout=10)
        if self.tray_protocol != "sni" or button == self.menu_button:
            self.click_at(*icon.centre(), button)
            return
        # A StatusNotifierItem host passes a click on to the program as a call of Activate.
        # A busy panel now and then drops a click without passing it on: such a click, the
        # program never told of it, is made again, as a user would. One that was passed on
        # must do its work.
        for _ in range(3):
            before = self._activations()
            self.click_at(*icon.centre(), button)
            try:
                wait_for(lambda: self._activations() > before, timeout=3, interval=0.05,
                         what="the host to pass the click on")
                return
            except AssertionError:
                icon = self._until(lambda: self.tray_icon(pid), "the program's tray icon",
                                   timeout=10)
        raise AssertionError("the tray host passed none of three clicks on the icon on")

    def _activations(self):
        """How many calls of Activate the session bus has carried to any icon."""
        if "activations" not in self.processes.names():
            self._start(["dbus-monitor", "--session", f"type='method_call',interface='{ITEM}',"
                         "member='Activate'"], "activations")
            self._until(lambda: "NameAcquired" in self.processes.log("activations"),
                        "the bus monitor", timeout=10)
        return self.processes.log("activations").count("member=Activate")

    def tray_menu_entries(self, pid):
        """The captions of the menu the host shows for the icon, or None if it shows none."""
        if self.tray_protocol == "xembed":
            return None  # the host has no menu; the program draws its own
        item = self._sni_item(pid)
        entries = [caption for caption, _ in self._dbusmenu_entries(*item)] if item else []
        return entries or None

    def click_tray_menu_entry(self, pid, caption):
        """Opens the host's menu for the icon with a single click on it, and chooses the entry.
        The menu is worked with the keyboard, as its entries have no windows of their own."""
        entries = self.tray_menu_entries(pid)
        if not entries or caption not in entries:
            raise AssertionError(f"the tray menu has no entry {caption!r}: {entries}")
        self.click_tray(pid, self.menu_button)
        self._until(self.popup_menu_shown, "the tray menu to open", timeout=10)
        self.key(*["Down"] * (entries.index(caption) + 1), "Return")

    def popup_menu_shown(self):
        """Whether a menu window is open on the screen."""
        return any(self.x.is_viewable(w) and "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                   in self.x.window_types(w) for w in self.x.all_windows())

    def _xembed_window(self, pid):
        """The program's window that a tray has embedded: one under another client's window."""
        for window in self.x.windows_of(pid):
            top = self.x.top_of(window)
            if top is not None and top != window and self.x.pid(top) != pid \
                    and self.x.is_viewable(window):
                return window
        return None

    def _xembed_icon(self, pid):
        window = self._xembed_window(pid)
        geometry = self.x.geometry(window) if window else None
        return TrayIcon(None, *geometry) if geometry else None

    def _watcher_ready(self):
        try:
            return self.bus.property(WATCHER, WATCHER_PATH, WATCHER,
                                     "IsStatusNotifierHostRegistered")
        except dbus.DBusException:
            return False

    def _sni_item(self, pid):
        """The (bus name, object path) of the program's StatusNotifierItem, else None."""
        try:
            items = self.bus.property(WATCHER, WATCHER_PATH, WATCHER,
                                      "RegisteredStatusNotifierItems")
        except dbus.DBusException:
            return None
        for item in items:
            name, path = _item_address(item)
            if self.bus.pid_of(name) == pid:
                return name, path
        return None

    def _sni_tooltip(self, name, path):
        try:
            _icon, _pixmaps, title, _text = self.bus.property(name, path, ITEM, "ToolTip")
        except dbus.DBusException:
            return None
        return title

    def _sni_icon_place(self, name, path):
        """Where the host draws the item: x, y, w, h on the screen, or None if it does not."""
        raise NotImplementedError

    def _drawn_part(self, x, y, w, h):
        """The box around what is drawn over the commonest colour (the background) within that
        rectangle of the screen, or None where only the background shows."""
        _, drawn = self._drawn_mask(x, y, w, h)
        rows, columns = numpy.nonzero(drawn)
        if not len(rows):
            return None
        return (x + int(columns.min()), y + int(rows.min()),
                int(columns.max() - columns.min()) + 1, int(rows.max() - rows.min()) + 1)

    def _drawn_mask(self, x, y, w, h):
        """That rectangle's pixels, and which of them differ from its commonest colour."""
        pixels = self.pixels(x, y, w, h).astype(int)
        colours, counts = numpy.unique(pixels.reshape(-1, 3), axis=0, return_counts=True)
        return pixels, numpy.abs(pixels - colours[counts.argmax()]).sum(axis=2) > 48

    def _dbusmenu_entries(self, name, path):
        """(caption, id) of the item's visible menu entries, separators left out."""
        try:
            menu = self.bus.property(name, path, ITEM, "Menu")
            _revision, (_id, _props, children) = self.bus.call(
                name, menu, DBUSMENU, "GetLayout", 0, -1, ["label", "visible", "type"],
                signature="iias")
        except dbus.DBusException:
            return []
        return [(props.get("label", "").replace("_", ""), entry_id)
                for entry_id, props, _ in children
                if props.get("visible", True) and props.get("type") != "separator"]
