# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Ticora as its user sees and handles it on a session: its windows, its controls found on the
accessibility bus by the names a screen reader reads, its alerts and their music."""
import datetime
import os
import sys
import time
from dataclasses import dataclass

import psutil

from .a11y import Accessibility, find, find_all
from .processes import wait_for

MAIN_TITLE = "TicoraV2.0"
ALERT_TITLE = "Ticora"
TRAY_TOOLTIP = "TicoraV1.0"
TRAY_TOGGLE_ENTRY = "显示/隐藏窗口"
CLOCK_PREFIX = "当前时间："
HOUR, MINUTE, SECOND = "提示时间：时", "提示时间：分", "提示时间：秒"
TEXT, MUSIC = "提示内容", "播放音乐"
ARM, DISARM, BROWSE = "确定", "取消", "浏览"
# 确定's and 取消's enabled flags while the reminder is armed, and once it is no longer.
ARMED, DISARMED = (False, True), (True, False)
# The music plays in a process of its own; the program itself loads none of these.
PLAYER = "ticora-player"
AUDIO_LIBRARIES = ("libpulse", "libsndfile", "libmpg123", "libgstreamer", "libQt6Multimedia",
                   "libasound", "libpipewire")
# Run in the new session the program is started in: takes the terminal on its standard input
# as that session's controlling terminal, as a shell's terminal is its commands', then becomes
# the program, the same process.
IN_TERMINAL = ("import fcntl, os, sys, termios; fcntl.ioctl(0, termios.TIOCSCTTY, 0); "
               "os.execv(sys.argv[1], sys.argv[1:])")


@dataclass
class Alert:
    window: int  # the box's X window
    node: dict  # its accessible object
    seen: float  # the time.monotonic() it was first seen mapped
    late: float  # how far into its second that was, in seconds


class Program:
    """One running Ticora, told apart from any other by its process id. Started with the
    accessibility bus on, so that its controls can be found and read."""

    def __init__(self, session, extra_env=None, binary=None, name="ticora", terminal=None):
        """terminal: a terminal's descriptor (its secondary side) to start the program in, as a
        shell in that terminal does: its standard input, output and error, and the controlling
        terminal of the program's session. Whoever made the terminal reads what it shows."""
        self.session = session
        env = dict(session.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **(extra_env or {}))
        argv = [binary or os.environ["TICORA_BINARY"]]
        streams = {}
        if terminal is not None:
            argv = [sys.executable, "-c", IN_TERMINAL, *argv]
            streams = {"stdin": terminal, "stdout": terminal, "stderr": terminal}
        self.proc = session.processes.start(argv, name, env, session.log_dir, **streams)
        self.pid = self.proc.pid
        self.log_name = name
        self.a11y = Accessibility(session, self.pid)
        self.window = wait_for(lambda: self.windows(MAIN_TITLE), timeout=20,
                               what="the main window")[0]
        # The program joins the accessibility bus a moment after its window shows.
        self.a11y.wait_for_tree(lambda tree: find(tree, "push button", ARM), timeout=20,
                                what="the window on the accessibility bus")

    def end(self):
        self.session.processes.stop(self.proc)
        self.a11y.close()

    def log(self):
        return self.session.processes.log(self.log_name)

    def exit_status(self, timeout=10.0):
        """Waits for the program to end by itself, and returns its exit status."""
        wait_for(lambda: self.proc.poll() is not None, timeout=timeout,
                 what="the program to end")
        return self.proc.returncode

    # ---- what the user sees -------------------------------------------------------------------
    def windows(self, title):
        """This program's shown windows with that title that the window manager holds (the
        tray icon's window is not one of them)."""
        x = self.session.x
        return [w for w in x.client_list()
                if x.pid(w) == self.pid and x.title(w) == title and x.is_viewable(w)]

    def tree(self):
        return self.a11y.tree()

    def control(self, name, role=None):
        found = find(self.tree(), role, name)
        if found is None:
            raise AssertionError(f"no control named {name!r} on the accessibility bus")
        return found

    def clock_line(self):
        """The clock line's accessible object."""
        for node in find_all(self.tree(), "label"):
            if node["name"].startswith(CLOCK_PREFIX):
                return node
        raise AssertionError("no clock line on the window")

    def in_window(self, control):
        """Where a control found on the accessibility bus lies in the window: x, y, w, h."""
        x, y, w, h = control["extents"]
        left, top, _, _ = self.session.x.geometry(self.window)
        return x - left, y - top, w, h

    def clock(self):
        """The date and time the clock line shows."""
        return datetime.datetime.strptime(self.clock_line()["name"][len(CLOCK_PREFIX):],
                                          "%Y-%m-%d %H:%M:%S")

    def buttons(self):
        """确定's and 取消's enabled flags."""
        tree = self.tree()
        buttons = [find(tree, "push button", caption) for caption in (ARM, DISARM)]
        if None in buttons:
            raise LookupError(f"{ARM} or {DISARM} is not on the accessibility bus")
        return tuple("enabled" in button["states"] for button in buttons)

    def assert_buttons(self, expected, within=3.0):
        wait_for(lambda: self.buttons() == expected, timeout=within,
                 what=f"{ARM} and {DISARM} enabled as {expected}")

    def assert_alive(self):
        """Running still, and answering: its clock line moves on."""
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with status {self.proc.returncode}")
        first = self.clock()
        wait_for(lambda: self.clock() != first, timeout=3, what="the clock line to move on")

    def players(self):
        """The process ids of the program's music players that are running."""
        try:
            children = psutil.Process(self.pid).children()
        except psutil.NoSuchProcess:
            return []
        pids = []
        for child in children:
            try:
                if child.name() == PLAYER and child.status() != psutil.STATUS_ZOMBIE:
                    pids.append(child.pid)
            except psutil.NoSuchProcess:
                pass
        return pids

    def audio_libraries(self):
        """The audio libraries the program's own process has mapped."""
        with open(f"/proc/{self.pid}/maps") as f:
            mapped = {os.path.basename(line.split()[-1]) for line in f if "/" in line}
        return sorted(name for name in mapped if name.startswith(AUDIO_LIBRARIES))

    # ---- what the user does -------------------------------------------------------------------
    def click(self, name, role=None):
        """A click in the middle of the control, where the screen shows it."""
        x, y, w, h = self.control(name, role)["extents"]
        self.session.click_at(x + w // 2, y + h // 2)

    def set_text(self, name, text):
        self.a11y.set_text("text", name, text)

    def paste(self, name, text):
        """Replaces a box's text the way a user pastes: click into it, select all, paste."""
        self.click(name)
        self.session.key("ctrl+a")
        offer = self.session.set_clipboard(text)
        self.session.key("ctrl+v")
        # The box has taken the text once the offer has been collected.
        wait_for(lambda: offer.poll() is not None, timeout=5, what="the paste")

    def read(self, name):
        """A box's text, as a screen reader reads it."""
        return self.control(name, "text")["text"]

    def arm(self, text, music=None, lead=5, offset=0, times=lambda h, m, s: (h, m, s),
            click=None):
        """Fills in a reminder due lead seconds ahead on the program's clock, which runs offset
        seconds off the real one, and clicks 确定 (through click(extents) if given). times turns
        the hour, minute and second into what is entered. Returns the due second as a real
        time.time()."""
        self.set_text(TEXT, text)
        if music is not None:
            self.set_text(MUSIC, music)
        now = datetime.datetime.now().replace(microsecond=0)
        on_its_clock = now + datetime.timedelta(seconds=offset + lead)
        for name, value in zip((HOUR, MINUTE, SECOND),
                               times(on_its_clock.hour, on_its_clock.minute,
                                     on_its_clock.second)):
            self.set_text(name, str(value))
        due = (now + datetime.timedelta(seconds=lead)).timestamp()
        if click is None:
            self.click(ARM, "push button")
        else:
            click(self.control(ARM, "push button")["extents"])
        if time.time() > due - 0.5:
            raise AssertionError("the test was too slow to arm ahead of time")
        return due

    def await_alert(self, due, text=None):
        """Waits for the alert and checks that it is mapped within its second, with the text."""
        absent_at = time.time()
        while not (found := self.windows(ALERT_TITLE)):
            if absent_at > due + 5:
                raise AssertionError(f"no alert; the program's log:\n{self.log()}")
            absent_at = time.time()
        seen, seen_wall = time.monotonic(), time.time()
        if seen_wall < due:
            raise AssertionError(f"the alert came {due - seen_wall:.2f}s early")
        if absent_at >= due + 1:
            raise AssertionError(f"the alert missed its second by {absent_at - due - 1:.2f}s")
        node = self.a11y.wait_for_tree(lambda tree: find(tree, "alert", ALERT_TITLE),
                                       what="the alert on the accessibility bus")
        shown = find(node["children"], "label")["name"]
        if text is not None and shown != text:
            raise AssertionError(f"the alert says {shown[:80]!r}, not {text[:80]!r}")
        return Alert(found[0], node, seen, seen_wall - due)

    def assert_quiet(self, until):
        """No alert shows before that time.time()."""
        while time.time() < until:
            if self.windows(ALERT_TITLE):
                raise AssertionError("an alert showed")
            time.sleep(0.1)

    def assert_on_screen(self, box):
        """The whole box is on the screen, and its OK button with it; returns OK's node."""
        x_ = self.session.x
        width, height = x_.screen_size()
        x, y, w, h = x_.geometry(box)
        left, right, top, bottom = x_.frame_extents(box)
        if x - left < 0 or y - top < 0 or x + w + right > width or y + h + bottom > height:
            raise AssertionError(f"the box {w}x{h} at {x},{y} runs off the {width}x{height} "
                                 "screen")
        ok = self.ok_button(ALERT_TITLE)
        ox, oy, ow, oh = ok["extents"]
        if ox < 0 or oy < 0 or ox + ow > width or oy + oh > height:
            raise AssertionError(f"OK at {ok['extents']} lies off the screen")
        return ok

    def ok_button(self, title=ALERT_TITLE):
        box = find(self.tree(), "alert", title)
        ok = find(box["children"], "push button", "OK") if box else None
        if ok is None:
            raise AssertionError(f"the box {title!r} has no OK button")
        return ok

    def wait_ready(self, title=ALERT_TITLE, timeout=5.0):
        """Waits until the box's OK can be pressed, and returns its node: an alert's is greyed
        for a moment after it appears, so that keys meant for another program cannot close it,
        as its user sees."""
        return wait_for(lambda: (ok := self.ok_button(title)) and "enabled" in ok["states"] and ok,
                        timeout=timeout, what=f"the box {title!r} to be ready")

    def press_ok(self, box, title=ALERT_TITLE):
        """Clicks the box's OK where the screen shows it once it can be pressed, and waits for
        the box to close."""
        x, y, w, h = self.wait_ready(title)["extents"]
        self.session.click_at(x + w // 2, y + h // 2)
        wait_for(lambda: not self.session.x.is_viewable(box), timeout=5,
                 what="the box to close")
        return time.monotonic()
