# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Looking at an X display through one python-xlib connection, and asking its window manager
for what a user's clicks would get, without spawning xprop or xwininfo each time.

A window that goes away while it is looked at reads as absent (None, False, an empty set)
rather than raising: tests poll windows that come and go.
"""
import contextlib
import os
import time

import numpy
import Xlib.display
import Xlib.error
import Xlib.ext.screensaver
import Xlib.ext.xtest
import Xlib.protocol.display
import Xlib.protocol.event
import Xlib.X

from .png import write_png

WM_STATES = {1: "Normal", 3: "Iconic"}  # ICCCM; 0, Withdrawn, and no WM_STATE read as None
ICONIC_STATE = 3
SOURCE_PAGER = 2  # _NET_ACTIVE_WINDOW's source indication for a user's direct request


@contextlib.contextmanager
def _environment(name, value):
    # python-xlib reads the authority file from the environment only.
    old = os.environ.get(name)
    if value is not None:
        os.environ[name] = value
    try:
        yield
    finally:
        if old is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = old


def _open_display(name):
    """python-xlib keeps the extensions' opcodes and event and error codes in dicts shared by
    every connection; two servers (Xvfb, XWayland) number them differently, so each connection
    gets dicts of its own."""
    protocol = Xlib.protocol.display.Display
    own = {"extension_major_opcodes": {},
           "error_classes": Xlib.error.xerror_class.copy(),
           "event_classes": Xlib.protocol.event.event_class.copy()}
    shared = {attribute: getattr(protocol, attribute) for attribute in own}
    for attribute, value in own.items():
        setattr(protocol, attribute, value)
    try:
        display = Xlib.display.Display(name)
    finally:
        for attribute, value in shared.items():
            setattr(protocol, attribute, value)
    for attribute, value in own.items():
        setattr(display.display, attribute, value)
    return display


class X:
    def __init__(self, display, xauthority=None):
        self.display_name = display
        with _environment("XAUTHORITY", xauthority):
            self.display = _open_display(display)
        self.root = self.display.screen().root

    @classmethod
    def for_watching(cls):
        """A connection to the display the environment names, for a helper program that
        watches it: windows come and go while they are looked at, no reason to stop."""
        x = cls(os.environ["DISPLAY"], os.environ.get("XAUTHORITY"))
        x.display.set_error_handler(lambda *error: None)
        return x

    def close(self):
        self.display.close()

    # ---- the screen saver -------------------------------------------------------------------
    def activate_screen_saver(self):
        """Blanks the screen as the X server's screen saver does when its time comes."""
        self.display.force_screen_saver(Xlib.X.ScreenSaverActive)
        self.display.sync()

    def screen_saver_on(self):
        """Whether the X server's screen saver has the screen blanked."""
        return self.root.screensaver_query_info().state == Xlib.ext.screensaver.StateOn

    # ---- windows ----------------------------------------------------------------------------
    def _window(self, window):
        if not isinstance(window, int):
            return window
        return self.display.create_resource_object("window", window)

    def _property(self, window, name, type_=Xlib.X.AnyPropertyType):
        try:
            prop = self._window(window).get_full_property(self.display.intern_atom(name), type_)
        except Xlib.error.XError:
            return None
        return prop.value if prop else None

    def _atom_names(self, window, name):
        atoms = self._property(window, name)
        return set() if atoms is None else {self.display.get_atom_name(a) for a in atoms}

    def exists(self, window):
        try:
            self._window(window).get_attributes()
            return True
        except Xlib.error.XError:
            return False

    def all_windows(self):
        """Every window on the display, parents before their children."""
        found, pending = [], [self.root]
        while pending:
            window = pending.pop()
            try:
                children = window.query_tree().children
            except Xlib.error.XError:
                continue
            found.extend(child.id for child in children)
            pending.extend(children)
        return found

    def pid(self, window):
        value = self._property(window, "_NET_WM_PID")
        return int(value[0]) if value is not None and len(value) else None

    def windows_of(self, pid):
        return [w for w in self.all_windows() if self.pid(w) == pid]

    def title(self, window):
        name = self._property(window, "_NET_WM_NAME")
        if name is None:
            name = self._property(window, "WM_NAME")
        if name is None:
            return None
        return name.decode("utf-8", "replace") if isinstance(name, bytes) else str(name)

    def wm_class(self, window):
        value = self._property(window, "WM_CLASS")
        return tuple(value.decode("latin-1").split("\0")[:2]) if value else None

    def is_viewable(self, window):
        try:
            return self._window(window).get_attributes().map_state == Xlib.X.IsViewable
        except Xlib.error.XError:
            return False

    def startup_id(self, window):
        """The startup notification id the window says it was launched with, else None."""
        value = self._property(window, "_NET_STARTUP_ID")
        if value is None:
            return None
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)

    def wm_state(self, window):
        """"Normal" or "Iconic" while the window manager holds the window, None when withdrawn."""
        value = self._property(window, "WM_STATE")
        return WM_STATES.get(int(value[0])) if value is not None and len(value) else None

    def net_wm_state(self, window):
        return self._atom_names(window, "_NET_WM_STATE")

    def window_types(self, window):
        return self._atom_names(window, "_NET_WM_WINDOW_TYPE")

    def geometry(self, window):
        """Absolute x, y on the screen, width, height; None for a window that is gone."""
        try:
            geometry = self._window(window).get_geometry()
            origin = self.root.translate_coords(self._window(window), 0, 0)
        except Xlib.error.XError:
            return None
        return origin.x, origin.y, geometry.width, geometry.height

    # ---- input ------------------------------------------------------------------------------
    def move_pointer(self, x, y):
        """The pointer to x, y on the screen, through XTEST."""
        Xlib.ext.xtest.fake_input(self.display, Xlib.X.MotionNotify, x=x, y=y)
        self.display.sync()

    def click_here(self, button=1):
        """A click where the pointer is, through XTEST; returns {"t", "mono"}: the moment the
        server had taken the button's release, within a round trip."""
        Xlib.ext.xtest.fake_input(self.display, Xlib.X.ButtonPress, button)
        Xlib.ext.xtest.fake_input(self.display, Xlib.X.ButtonRelease, button)
        self.display.sync()
        return stamp()

    def frame_extents(self, window):
        """left, right, top, bottom of the window manager's frame."""
        value = self._property(window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value) if value is not None and len(value) == 4 \
            else (0, 0, 0, 0)

    def top_level(self, window):
        """The client window (in the client list) that window is or lies inside, else None."""
        clients = set(self.client_list())
        try:
            while window and window != self.root.id:
                if window in clients:
                    return window
                window = self._window(window).query_tree().parent.id
        except Xlib.error.XError:
            pass
        return None

    def top_of(self, window):
        """The ancestor of window that is a child of the root (window itself if it is one)."""
        try:
            while True:
                parent = self._window(window).query_tree().parent.id
                if parent == self.root.id:
                    return window
                window = parent
        except Xlib.error.XError:
            return None

    def client_of(self, frame):
        """The program's own window inside a window manager's frame: the first, breadth first,
        that carries a WM_NAME. A window the manager leaves alone is its own client."""
        wm_name = self.display.intern_atom("WM_NAME")
        queue = [self._window(frame)]
        while queue:
            window = queue.pop(0)
            try:
                if wm_name in window.list_properties():
                    return window.id
                queue.extend(window.query_tree().children)
            except Xlib.error.XError:
                continue
        return frame

    def frames(self):
        """The root's children, bottom to top: the order the screen shows them in."""
        return [child.id for child in self.root.query_tree().children]

    def is_above(self, window, other):
        """Whether window shows above other: their frames, in the order the X server keeps."""
        frames = self.frames()
        return frames.index(self.top_of(window)) > frames.index(self.top_of(other))

    def selection_owner(self, name):
        owner = self.display.get_selection_owner(self.display.intern_atom(name))
        return owner.id if hasattr(owner, "id") and owner.id else None

    # ---- the window manager's lists ---------------------------------------------------------
    def _root_windows(self, name):
        value = self._property(self.root, name)
        return [int(w) for w in value] if value is not None else []

    def client_list(self):
        """The windows the window manager lists for taskbars and pagers."""
        return self._root_windows("_NET_CLIENT_LIST")

    def active_window(self):
        value = self._root_windows("_NET_ACTIVE_WINDOW")
        return value[0] if value and value[0] else None

    def input_focus(self):
        """The window with the keyboard focus, as the X server has it, or None."""
        focus = self.display.get_input_focus().focus
        return focus.id if hasattr(focus, "id") and focus.id else None

    def has_window_manager(self):
        return bool(self._root_windows("_NET_SUPPORTING_WM_CHECK"))

    def screen_size(self):
        screen = self.display.screen()
        return screen.width_in_pixels, screen.height_in_pixels

    # ---- asking the window manager ----------------------------------------------------------
    def _ask_window_manager(self, window, message, data):
        event = Xlib.protocol.event.ClientMessage(
            window=self._window(window), client_type=self.display.intern_atom(message),
            data=(32, (list(data) + [0] * 5)[:5]))
        self.root.send_event(event, event_mask=Xlib.X.SubstructureRedirectMask
                             | Xlib.X.SubstructureNotifyMask)
        self.display.flush()

    def request_iconify(self, window):
        """What a title bar's minimise button asks for (ICCCM WM_CHANGE_STATE)."""
        self._ask_window_manager(window, "WM_CHANGE_STATE", [ICONIC_STATE])

    def request_fullscreen(self, window):
        """What a program's full-screen command asks for (_NET_WM_STATE, add)."""
        self._ask_window_manager(window, "_NET_WM_STATE",
                                 [1, self.display.intern_atom("_NET_WM_STATE_FULLSCREEN"), 0,
                                  SOURCE_PAGER])

    def request_activate(self, window):
        """What a click on a taskbar entry asks for."""
        self._ask_window_manager(window, "_NET_ACTIVE_WINDOW",
                                 [SOURCE_PAGER, Xlib.X.CurrentTime])

    # ---- as an XEmbed embedder -------------------------------------------------------------
    def send_xembed(self, window, message, detail=0):
        """An XEmbed message from the embedder to the embedded window, as a tray sends its icon
        (XEMBED_FOCUS_IN = 4 when the tray's own window gets the focus)."""
        event = Xlib.protocol.event.ClientMessage(
            window=self._window(window), client_type=self.display.intern_atom("_XEMBED"),
            data=(32, [Xlib.X.CurrentTime, message, detail, 0, 0]))
        self._window(window).send_event(event, event_mask=Xlib.X.NoEventMask)
        self.display.flush()

    # ---- pixels -----------------------------------------------------------------------------
    def pixels(self, x, y, width, height):
        """The screen's pixels in that rectangle, as a height x width x 3 (RGB) array. Only what
        the X server draws: no Wayland compositor's."""
        image = self.root.get_image(x, y, width, height, Xlib.X.ZPixmap, 0xFFFFFFFF)
        # 24-bit depth in 32-bit pixels, least significant byte first: B, G, R, unused.
        bgrx = numpy.frombuffer(image.data, numpy.uint8).reshape(height, width, 4)
        return bgrx[:, :, 2::-1]

    def screenshot(self, path):
        """The root window as a PNG file."""
        width, height = self.screen_size()
        write_png(path, self.pixels(0, 0, width, height))
        return path


def stamp():
    """The moment now, as the watchers time what they see: {"t": time.time(), "mono":
    time.monotonic()}."""
    return {"t": time.time(), "mono": time.monotonic()}
