# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The base of every headless desktop: a session that starts, in a private temporary home with
its own session bus, a display, a window manager and a tray host, and ends all of it again on
exit; and the windows on it as its window manager holds them.

A desktop says how it comes up in _start_desktop(); a user's hands on it come from Hands, its
tray from Tray.
"""
import json
import os
import shutil
import tempfile
from dataclasses import dataclass

from ..audio import start_sound_server
from ..processes import Processes, wait_for
from ..x11 import X
from .bus import Bus
from .hands import Hands
from .tray import Tray

# Desktops are slow to come up on a loaded two-core machine; this only bounds a hang.
DESKTOP_TIMEOUT = 60.0
# Where X servers put their sockets; Xvfb makes it, a Wayland compositor's Xwayland does not.
X11_SOCKETS = "/tmp/.X11-unix"
MOVED_WITHIN_PX = 8


@dataclass(frozen=True)
class WaylandWindow:
    """A native Wayland client's window, which the X server does not know: named by its
    program's process id, as the compositor tells its windows apart."""
    pid: int


class Session(Hands, Tray):
    name = None
    current_desktop = None
    # A Wayland session, where the programs a user works in are the compositor's own clients.
    wayland = False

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
            # A tray that is part of the desktop comes up with it.
            if self.want_tray and self.tray_host is not None:
                self.start_tray()
            if self.audio:
                self.sound = start_sound_server(self, self.audio)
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

    def _start_desktop(self):
        raise NotImplementedError

    def _start(self, argv, name, env=None, **popen_kwargs):
        return self.processes.start(argv, name, env or self.env, self.log_dir, **popen_kwargs)

    def _run(self, *argv, timeout=10.0, check=True):
        return self.processes.run(list(argv), self.env, timeout=timeout, check=check)

    def _until(self, predicate, what, timeout=DESKTOP_TIMEOUT):
        return wait_for(predicate, timeout=timeout, interval=0.1, what=what)

    def _write_config(self, name, text):
        """A file of the desktop's configuration, name relative to XDG_CONFIG_HOME."""
        path = os.path.join(self.env["XDG_CONFIG_HOME"], name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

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

    def _make_x11_sockets_dir(self):
        os.makedirs(X11_SOCKETS, exist_ok=True)
        os.chmod(X11_SOCKETS, 0o1777)

    def _connect_x(self):
        try:
            return X(self.env["DISPLAY"], self.env.get("XAUTHORITY"))
        except Exception:  # Xwayland starts on the first connection, and may refuse it at first
            return None

    def _start_window_manager(self, argv, name):
        self._start(argv, name)
        self._until(self.x.has_window_manager, f"the window manager {name}")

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

    def is_above(self, window, other):
        """Whether window shows above other."""
        return self.x.is_above(window, other)

    def outer_geometry(self, window):
        """The window with its frame: x, y, width, height on the screen."""
        return self.x.geometry(self.x.top_of(window))

    def fullscreen(self, window):
        """Covers the whole screen with the window, as its user's full-screen key does, and
        waits for it."""
        self.x.request_fullscreen(window)
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in self.x.net_wm_state(window), timeout=10,
                 what="the window full screen")

    def centre(self, window):
        """Moves the window to the middle of the screen."""
        width, height = self.x.screen_size()
        # Just shown, a window may not have its size yet.
        _x, _y, w, h = wait_for(lambda: (g := self.outer_geometry(window)) and g[2] > 1 and g,
                                timeout=5, what="the window's size")
        self.move(window, (width - w) // 2, (height - h) // 2)

    def move(self, window, x, y):
        """Moves a window as its user drags it, and returns once it has moved."""
        self._run("xdotool", "windowmove", "--sync", str(window), str(x), str(y))

    def pixels(self, x, y, w, h):
        """The screen's pixels in that rectangle, as a height x width x 3 (RGB) array."""
        return self.x.pixels(x, y, w, h)

    def screenshot(self, path):
        """The whole screen as a PNG file."""
        return self.x.screenshot(path)


class CompositorWindows:
    """The windows of a Wayland session as its compositor holds them, native Wayland ones among
    them, which X knows nothing of; X windows, where X can tell, through X. A part of a Session
    whose _compositor(call) runs a call of the compositor's scripted helpers (window, activate,
    isAbove, fullscreen, moveTo; a window is {pid} for a Wayland client's, {xid} for an X
    client's) and returns its value."""

    @staticmethod
    def _target(window):
        return json.dumps({"pid": window.pid} if isinstance(window, WaylandWindow)
                          else {"xid": window})

    def _compositor_window(self, window):
        return self._compositor(f"window({self._target(window)})")

    def is_shown(self, window):
        if not isinstance(window, WaylandWindow):
            return super().is_shown(window)
        state = self._compositor_window(window)
        return bool(state and state["shown"])

    def activate(self, window):
        if not isinstance(window, WaylandWindow):
            return super().activate(window)
        self._compositor(f"activate({self._target(window)})")
        wait_for(lambda: (self._compositor_window(window) or {}).get("focused"), timeout=5,
                 what=f"{window} to get the focus")

    def is_above(self, window, other):
        """As the compositor stacks them, the Wayland windows X knows nothing of among them."""
        return self._compositor(f"isAbove({self._target(window)}, {self._target(other)})")

    def outer_geometry(self, window):
        if not isinstance(window, WaylandWindow):
            return super().outer_geometry(window)
        return tuple(self._compositor_window(window)["rect"])

    def fullscreen(self, window):
        if not isinstance(window, WaylandWindow):
            return super().fullscreen(window)
        self._compositor(f"fullscreen({self._target(window)})")
        wait_for(lambda: (self._compositor_window(window) or {}).get("fullscreen"), timeout=10,
                 what="the window full screen")

    def move(self, window, x, y):
        if not isinstance(window, WaylandWindow):
            return super().move(window, x, y)
        # A window just shown may yet be placed by the compositor, over the move: moved again
        # until it stays.
        def moved():
            there = max(abs(a - b) for a, b in zip(self.outer_geometry(window), (x, y)))
            if there > MOVED_WITHIN_PX:
                self._compositor(f"moveTo({self._target(window)}, {x}, {y})")
            return there <= MOVED_WITHIN_PX
        wait_for(moved, timeout=5, what="the window moved")
