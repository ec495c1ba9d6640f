# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Headless desktops for end-to-end tests, each behind one interface, and a user's hands and
eyes on them.

A Session starts, in a private temporary home with its own session bus, a display, a window
manager and a tray host, and ends all of it again on exit. Backends: OpenboxTrayer (XEmbed
tray), Xfce, LXQt, Gnome (StatusNotifierItem hosts) here, and Kde in kde.py.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

import dbus
import numpy

from . import xwatch
from .processes import Processes, wait_for
from .xwatch import X

# Desktops are slow to come up on a loaded two-core machine; this only bounds a hang.
DESKTOP_TIMEOUT = 60.0
# Hosts and toolkits read two clicks this close together as one double click.
DOUBLE_CLICK_GAP = 0.6

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"


@dataclass
class TrayIcon:
    tooltip: str  # SNI: the item's ToolTip title; XEmbed: None, it is drawn only on hover
    x: int
    y: int
    w: int
    h: int

    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2


class Bus:
    """A D-Bus connection to one session's bus, giving plain Python values."""

    def __init__(self, address):
        self.connection = dbus.bus.BusConnection(address)

    def call(self, name, path, interface, method, *args, signature=None, timeout=10.0):
        return _plain(self.connection.call_blocking(name, path, interface, method, signature,
                                                    args, timeout=timeout))

    def property(self, name, path, interface, prop):
        return self.call(name, path, PROPERTIES, "Get", interface, prop, signature="ss")

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", name, signature="s")

    def pid_of(self, name):
        try:
            return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetConnectionUnixProcessID", name,
                             signature="s")
        except dbus.DBusException:
            return None  # it has left the bus

    def close(self):
        self.connection.close()


def _plain(value):
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, dbus.Byte)):
        return int(value)
    if isinstance(value, float):
        return float(value)
    if isinstance(value, dict):
        return {_plain(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    return value


def _item_address(item):
    """(bus name, object path) of a watcher's entry: "name/path", "name@/path" (GNOME's
    extension), or a bare name on the default path."""
    at = item.find("@/")
    if at < 0:
        at = item.find("/")
    return (item[:at], item[at:].lstrip("@")) if at >= 0 else (item, ITEM_PATH)


class Session:
    name = None
    tray_protocol = None
    current_desktop = None
    # The button a user clicks on a tray icon to get the host's menu for it.
    menu_button = 3

    def __init__(self, tray=True, audio=None, screen=(1280, 800)):
        self.want_tray = tray
        self.audio = audio
        self.screen = screen
        self.processes = Processes()
        self.home = self.env = self.x = self.bus = self.sound = None
        self._tray_host = None
        self._last_click = 0.0

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # ---- lifetime -------------------------------------------------------------------------------
    def start(self):
        self.home = tempfile.mkdtemp(prefix=f"ticora-{self.name}-")
        self.log_dir = os.path.join(self.home, "logs")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.log_dir)
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "TZ": os.environ.get("TZ", "UTC"),
            "XDG_CURRENT_DESKTOP": self.current_desktop,
        }
        try:
            self._start_desktop()
            if self.want_tray:
                self.start_tray()
            if self.audio:
                from . import audio
                self.sound = audio.start_sound_server(self, self.audio)
        except Exception as error:
            message = f"the {self.name} desktop did not come up: {error}\n{self.log()}"
            self.stop()
            raise RuntimeError(message) from error

    def stop(self):
        for connection in (self.x, self.bus):
            if connection is not None:
                connection.close()
        self.x = self.bus = None
        self.processes.stop_all()
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)

    def log(self):
        """Every process's log, for a failure message."""
        return self.processes.logs()

    def _start(self, argv, name, env=None, **popen_kwargs):
        return self.processes.start(argv, name, env or self.env, self.log_dir, **popen_kwargs)

    def _run(self, *argv, timeout=10.0, check=True):
        return self.processes.run(list(argv), self.env, timeout=timeout, check=check)

    def _until(self, predicate, what, timeout=DESKTOP_TIMEOUT):
        return wait_for(predicate, timeout=timeout, interval=0.1, what=what)

    def _start_bus(self, name, variable):
        """A dbus-daemon; its address into self.env[variable]."""
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], name)
        address = f"unix:path={socket}"
        self._start(["dbus-daemon", "--session", "--nofork", f"--address={address}"], name)
        self._until(lambda: os.path.exists(socket), f"the {name} bus")
        self.env[variable] = address
        return address

    def _start_session_bus(self):
        self.bus = Bus(self._start_bus("bus", "DBUS_SESSION_BUS_ADDRESS"))

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        width, height = self.screen
        self._start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"], "xvfb",
                    pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = f":{number}"
        self.x = X(self.env["DISPLAY"])

    def _start_window_manager(self, argv, name):
        self._start(argv, name)
        self._until(self.x.has_window_manager, f"the window manager {name}")

    # ---- the tray ---------------------------------------------------------------------------
    # The process that hosts the tray, where it is one of its own: its command line and name.
    tray_host = None

    def start_tray(self):
        if self.tray_host is None:
            raise NotImplementedError(f"no separate tray host on {self.name}")
        argv, name = self.tray_host
        self._tray_host = self._start(argv, name)
        self._until(self._watcher_ready, f"{name}'s tray")

    def stop_tray(self):
        self.processes.stop(self._tray_host)
        self._tray_host = None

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
        pixels = self.x.pixels(x, y, w, h).astype(int)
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

    # ---- windows ----------------------------------------------------------------------------
    def minimise(self, window):
        """As the title bar's minimise button does: the window manager iconifies it."""
        self.x.request_iconify(window)

    def is_shown(self, window):
        """Mapped, viewable, Normal, not hidden, and in the client list (the taskbar)."""
        return (self.x.is_viewable(window) and self.x.wm_state(window) == "Normal"
                and "_NET_WM_STATE_HIDDEN" not in self.x.net_wm_state(window)
                and window in self.x.client_list())

    def is_hidden(self, window):
        """Unmapped and withdrawn, out of the client list; a window that is gone is not."""
        return (self.x.exists(window) and not self.x.is_viewable(window)
                and self.x.wm_state(window) is None and window not in self.x.client_list())

    def focused(self):
        """The top-level client window that has the keyboard focus, else None."""
        focus = self.x.input_focus()
        return self.x.top_level(focus) if focus else None

    def activate(self, window):
        """Gives the window the focus, as a click on its taskbar entry does, and waits for it."""
        self.x.request_activate(window)
        wait_for(lambda: self.focused() == window, timeout=5, what=f"window {window:#x} to "
                 "get the focus")

    def move(self, window, x, y):
        """Moves a window as its user drags it, and returns once it has moved."""
        self._run("xdotool", "windowmove", "--sync", str(window), str(x), str(y))

    def screenshot(self, path):
        """The whole screen as a PNG file."""
        return self.x.screenshot(path)

    # ---- a user's hands ---------------------------------------------------------------------
    def _pace_click(self):
        # A test's click must read as a click of its own, not the second half of a double.
        wait = self._last_click + DOUBLE_CLICK_GAP - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        self._last_click = time.monotonic()

    def click_at(self, x, y, button=1):
        """A click at x, y on the screen."""
        self._pace_click()
        self._run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def click(self, window, x, y, button=1):
        """A click at x, y inside the window."""
        self._pace_click()
        self._run("xdotool", "mousemove", "--window", str(window), str(x), str(y),
                  "click", str(button))

    def key(self, *keys, window=None):
        """xdotool key names, e.g. "ctrl+a", "Escape"; to the focused window unless given."""
        argv = ["xdotool", "key"] + (["--window", str(window)] if window else []) + list(keys)
        self._run(*argv)

    def type_text(self, text, gap):
        """Types text as a user at the keyboard does, a key every gap seconds, Return for each
        line break, into whatever has the focus; returns at once with a function that waits
        (at most its timeout) for the last key."""
        typist = self._start([sys.executable, xwatch.__file__, "type", str(round(gap * 1000)),
                              text], "typist")
        return lambda timeout: wait_for(lambda: typist.poll() is not None, timeout=timeout,
                                        what="the typing to end")

    def press(self, x, y, button=1):
        """Holds a mouse button down at x, y on the screen; release() lets it go."""
        self._pace_click()
        self._run("xdotool", "mousemove", str(x), str(y), "mousedown", str(button))

    def release(self, button=1):
        self._run("xdotool", "mouseup", str(button))

    def move_pointer(self, x, y):
        self._run("xdotool", "mousemove", str(x), str(y))

    def set_clipboard(self, text):
        """Offers text on the clipboard, as copying it in another program does; returns the
        process offering it, which ends once one program has pasted it."""
        before = self.x.selection_owner("CLIPBOARD")
        offer = self._start(["xclip", "-selection", "clipboard", "-loops", "1", "-quiet"],
                            "clipboard", stdin=subprocess.PIPE)
        offer.stdin.write(text.encode())
        offer.stdin.close()
        self._until(lambda: self.x.selection_owner("CLIPBOARD") not in (None, before),
                    "the clipboard to hold the text", timeout=5)
        return offer


class OpenboxTrayer(Session):
    """Openbox with trayer, a bare XEmbed notification area."""
    name = "openbox"
    tray_protocol = "xembed"
    current_desktop = "Openbox"

    def _start_desktop(self):
        self._start_xvfb()
        self._start_session_bus()
        self._start_window_manager(["openbox", "--sm-disable"], "openbox")
        self._trayer = None

    def start_tray(self):
        self._trayer = self._start(["trayer", "--edge", "bottom", "--align", "right",
                                    "--widthtype", "request", "--height", "32",
                                    "--SetDockType", "true", "--transparent", "false"], "trayer")
        self._until(lambda: self.x.selection_owner("_NET_SYSTEM_TRAY_S0"), "the tray")

    def stop_tray(self):
        self.processes.stop(self._trayer)
        self._trayer = None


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
    """xfwm4 and an xfce4-panel holding only the status tray (SNI and XEmbed)."""
    name = "xfce"
    tray_protocol = "sni"
    current_desktop = "XFCE"
    tray_host = (["xfce4-panel", "--sm-client-disable"], "xfce4-panel")

    def _start_desktop(self):
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf",
                              "xfce-perchannel-xml")
        os.makedirs(config)
        with open(os.path.join(config, "xfce4-panel.xml"), "w") as f:
            f.write(XFCE_PANEL_CONFIG)
        self._start_xvfb()
        self._start_session_bus()
        self._start_window_manager(["xfwm4", "--compositor=off", "--sm-client-disable"],
                                   "xfwm4")

    def _sni_icon_place(self, name, path):
        # The status tray plugin runs in a process of its own, its window embedded in the panel.
        trays = [w for w in self.x.all_windows() if self.x.wm_class(w) == ("wrapper-2.0",
                 "Wrapper-2.0") and self.x.is_viewable(w)]
        return self._drawn_part(*self.x.geometry(trays[0])) if trays else None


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
    """Openbox and an lxqt-panel holding only the status notifier plugin."""
    name = "lxqt"
    tray_protocol = "sni"
    current_desktop = "LXQt"
    tray_host = (["lxqt-panel"], "lxqt-panel")

    def _start_desktop(self):
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "lxqt")
        os.makedirs(config)
        with open(os.path.join(config, "panel.conf"), "w") as f:
            f.write(LXQT_PANEL_CONFIG)
        self._start_xvfb()
        self._start_session_bus()
        self._start_window_manager(["openbox", "--sm-disable"], "openbox")

    def _sni_icon_place(self, name, path):
        panels = [w for w in self.x.all_windows() if self.x.wm_class(w) == ("lxqt-panel",
                  "lxqt-panel") and self.x.is_viewable(w)]
        return self._drawn_part(*self.x.geometry(panels[0])) if panels else None




SHELL = "org.gnome.Shell"
SHELL_PATH = "/org/gnome/Shell"
APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
X11_SOCKETS = "/tmp/.X11-unix"

# Shell-side helpers, defined once per shell by Gnome._eval: the panel's status icons of the
# AppIndicator extension, their menus, and a virtual pointer and keyboard that click and type as
# a user's devices do, through the compositor.
SHELL_HELPERS = r"""
if (!global._ticora) {
    const { Clutter, GLib } = imports.gi;
    const Main = imports.ui.main;
    const seat = Clutter.get_default_backend().get_default_seat();
    const pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    const keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    const now = () => GLib.get_monotonic_time();
    const box = actor => {
        const [x, y] = actor.get_transformed_position();
        const [w, h] = actor.get_transformed_size();
        return [Math.round(x), Math.round(y), Math.round(w), Math.round(h)];
    };
    const labels = (actor, found) => {
        if (actor instanceof imports.gi.St.Label && actor.visible)
            found.push([actor.get_text(), box(actor)]);
        for (const child of actor.get_children())
            labels(child, found);
        return found;
    };
    global._ticora = {
        icons() {
            return Object.entries(Main.panel.statusArea)
                .filter(([key, icon]) => key.startsWith('appindicator') && icon._indicator)
                .map(([key, icon]) => ({
                    key, busName: icon._indicator.busName, box: box(icon),
                    shown: icon.visible && icon.get_stage() !== null && icon.mapped,
                    menuOpen: Boolean(icon.menu && icon.menu.isOpen),
                    entries: icon.menu && icon.menu.isOpen ? labels(icon.menu.actor, []) : [],
                }));
        },
        click(x, y, button) {
            pointer.notify_absolute_motion(now(), x, y);
            pointer.notify_button(now(), button, Clutter.ButtonState.PRESSED);
            pointer.notify_button(now(), button, Clutter.ButtonState.RELEASED);
        },
        key(keyvals) {
            for (const keyval of keyvals)
                keyboard.notify_keyval(now(), keyval, Clutter.KeyState.PRESSED);
            for (const keyval of keyvals.reverse())
                keyboard.notify_keyval(now(), keyval, Clutter.KeyState.RELEASED);
        },
        // One key every gapMs, on the compositor's clock, so that a busy test cannot bunch
        // them up.
        type(keyvals, gapMs) {
            this.keysLeft = keyvals.length;
            GLib.timeout_add(GLib.PRIORITY_HIGH, gapMs, () => {
                const keyval = keyvals[keyvals.length - this.keysLeft];
                keyboard.notify_keyval(now(), keyval, Clutter.KeyState.PRESSED);
                keyboard.notify_keyval(now(), keyval, Clutter.KeyState.RELEASED);
                this.keysLeft -= 1;
                return this.keysLeft > 0 ? GLib.SOURCE_CONTINUE : GLib.SOURCE_REMOVE;
            });
        },
        keysLeft: 0,
        ready() {
            return !Main.layoutManager._startingUp;
        },
    };
}
"""


class Gnome(Session):
    """GNOME Shell, headless on Wayland, with XWayland for X clients and the AppIndicator
    extension as the StatusNotifierItem host, as Debian 12's default desktop runs."""
    name = "gnome"
    tray_protocol = "sni"
    current_desktop = "GNOME"
    # The extension opens an item's menu on a single primary click.
    menu_button = 1

    def _start_desktop(self):
        self._start_session_bus()
        # The shell makes system-bus proxies at start-up and stops if it finds no bus.
        self._start_bus("system-bus", "DBUS_SYSTEM_BUS_ADDRESS")
        # With no shell running, this only writes the setting the shell reads at start-up.
        self._run("gnome-extensions", "enable", APPINDICATOR, timeout=30)
        # XWayland's sockets go there; Xvfb makes it on other desktops, the shell does not.
        os.makedirs(X11_SOCKETS, exist_ok=True)
        os.chmod(X11_SOCKETS, 0o1777)
        width, height = self.screen
        self.env["WAYLAND_DISPLAY"] = "wayland-ticora"
        # Without logind to talk to it stops; in a mount namespace of its own, /run/systemd is
        # empty and it runs as a plain headless compositor.
        shell = (f"mkdir -p /run/systemd && mount -t tmpfs none /run/systemd && exec gnome-shell "
                 f"--headless --wayland --wayland-display={self.env['WAYLAND_DISPLAY']} "
                 f"--virtual-monitor {width}x{height} --unsafe-mode")
        self._start(["unshare", "-m", "sh", "-c", shell], "gnome-shell", env=dict(self.env, MUTTER_DEBUG="focus,x11", MUTTER_VERBOSE="1"))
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

    def _connect_x(self):
        try:
            return X(self.env["DISPLAY"], self.env.get("XAUTHORITY"))
        except Exception:  # XWayland starts on the first connection, and may refuse it at first
            return None

    def _eval(self, script):
        """Runs JavaScript in the shell (allowed in unsafe mode) and returns its value."""
        ok, result = self.bus.call(SHELL, SHELL_PATH, SHELL, "Eval",
                                   SHELL_HELPERS + script, signature="s")
        if not ok:
            raise RuntimeError(f"GNOME Shell could not run {script!r}: {result}")
        return json.loads(result) if result else None

    def start_tray(self):
        pass  # the extension is part of the shell, up with it

    def stop_tray(self):
        raise NotImplementedError("GNOME Shell's tray host is the shell itself")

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

