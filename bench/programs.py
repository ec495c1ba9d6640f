# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The programs the benchmark compares, started and handled as their users do: each launched
the same plain way and timed to its first window; Ticora also driven through its controls,
found by their accessible names."""
import os
import shutil
import time

from harness.processes import wait_for
from harness.program import ALERT_TITLE, ARM, ARMED, DISARM, DISARMED, MUSIC, TEXT, Program
from harness.usage import processes
from harness.watchers import RegionWatcher

ALERT_TEXT = "Benchmark alert"
FIRST_WINDOW_TIMEOUT = 30.0
# A user whose click or key a program did not take, the first time it runs on a machine, gives
# it again: this many times, waiting this long each time.
PUT_AWAY_TRIES = 3
PUT_AWAY_WAIT = 10.0


class CannotRun(RuntimeError):
    """A program compared could not run here: there is nothing to hold Ticora's figures
    against, and the benchmark fails."""


class Contender:
    """One of the programs compared. put_away: how its users put its window away, "minimise"
    or "close" (a program that stays in the tray)."""

    def __init__(self, name, argv, env=None, put_away="minimise"):
        self.name = name
        self.argv = argv
        self.env = env or {}
        self.put_away_by = put_away
        if not shutil.which(argv[0]):
            raise CannotRun(f"{name} could not run here: {argv[0]} is not installed")

    def launch(self, session, maps):
        """Starts the program; returns its process, the time.time() just before it was
        started and the map event of its first window."""
        env = dict(session.env, **self.env)
        started = time.time()
        proc = session.processes.start(self.argv, self.log_name, env, session.log_dir)
        window = maps.wait(lambda e: e["kind"] == "map" and e["t"] >= started
                           and e["pid"] in {p.pid for p in processes(proc.pid)},
                           FIRST_WINDOW_TIMEOUT)
        if window is None:
            session.processes.stop(proc)
            raise CannotRun(f"{self.name} could not run here: it showed no window within "
                            f"{FIRST_WINDOW_TIMEOUT:.0f} s\n{session.processes.log(self.log_name)}")
        return proc, started, window

    @property
    def log_name(self):
        return self.name.replace(" ", "_")

    def shown_window(self, session, proc, first):
        """The window its user sees once the program has come up: the first it mapped, or if
        that one is no longer shown (a first run's passing window), the one it shows now."""
        def shown():
            if session.is_shown(first["client"]):
                return first["client"]
            pids = {p.pid for p in processes(proc.pid)}
            return next((w for w in session.x.client_list()
                         if session.x.pid(w) in pids and session.is_shown(w)), None)
        try:
            return wait_for(shown, timeout=FIRST_WINDOW_TIMEOUT, interval=0.1,
                            what=f"{self.name}'s window shown")
        except AssertionError as error:
            raise CannotRun(f"{self.name} could not run here: {error}") from error

    def put_away(self, session, proc, first):
        """Puts the window away as its users do, again if the program did not take it."""
        window = self.shown_window(session, proc, first)
        for _ in range(PUT_AWAY_TRIES):
            try:
                session.activate(window)
                if self.put_away_by == "close":
                    session.key("alt+F4")
                else:
                    session.minimise(window)
                wait_for(lambda: not session.x.is_viewable(window), timeout=PUT_AWAY_WAIT,
                         what=f"{self.name}'s window to go away")
                break
            except AssertionError as error:
                if proc.poll() is not None:
                    break
                failed = error
        else:
            raise CannotRun(f"{self.name} could not run here: asked {PUT_AWAY_TRIES} times, "
                            f"{failed}")
        if proc.poll() is not None:
            raise CannotRun(f"{self.name} could not run here: it ended when its window was "
                            f"put away\n{session.processes.log(self.log_name)}")


def contenders(binary):
    """Ticora and its peers, in the report's order. Ticora and GNOME Clocks are minimised;
    Alarm Clock's window is closed, which leaves it running in the tray."""
    return [Contender("Ticora", [os.path.abspath(binary)], {"QT_QPA_PLATFORM": "xcb"}),
            Contender("GNOME Clocks", ["gnome-clocks"]),
            Contender("Alarm Clock", ["alarm-clock-applet"], put_away="close")]


# ---- Ticora through its controls -----------------------------------------------------------

def start_ticora(session, ticora):
    return Program(session, ticora.env, binary=ticora.argv[0])


def hide(session, app):
    """Minimised, Ticora leaves the taskbar for the tray."""
    session.minimise(app.window)
    wait_for(lambda: session.is_hidden(app.window), timeout=5, what="Ticora to go to the tray")


def show(session, app):
    session.click_tray(app.pid)
    wait_for(lambda: session.is_shown(app.window), timeout=5, what="Ticora to come back")


def prepare_for_alerts(app, music):
    app.set_text(TEXT, ALERT_TEXT)
    app.set_text(MUSIC, music)


class ArmButton:
    """Times Ticora's arming as its user sees it: from the release of the click on 确定 to
    确定 drawn greyed, watched through DAMAGE on the button's pixels."""

    SETTLE_S = 0.3  # the pointer's hover drawn before the click

    def __init__(self, session, app):
        self.session, self.app = session, app
        self.watcher = RegionWatcher(
            session, app.window, app.in_window(app.control(ARM, "push button")))
        self.timings = []

    def click(self, extents):
        x, y, w, h = extents
        self.session.x.move_pointer(x + w // 2, y + h // 2)
        time.sleep(self.SETTLE_S)
        self.released = self.session.x.click_here()

    def drawn(self):
        """Seconds from the latest click's release to the button drawn as it now looks, once
        arming shows on the accessibility bus."""
        self.app.assert_buttons(ARMED, within=10)
        if self.watcher.wait(lambda e: e["mono"] >= self.released["mono"], timeout=5) is None:
            raise AssertionError("确定 was not drawn again after the click")
        # The press and the release may be drawn too; greyed is how the button stays once
        # the drawing has settled.
        time.sleep(self.SETTLE_S)
        greyed = self.watcher.events[-1]["digest"]
        first = next(e for e in self.watcher.events
                     if e["mono"] >= self.released["mono"] and e["digest"] == greyed)
        self.timings.append(first["mono"] - self.released["mono"])
        return self.timings[-1]

    def close(self):
        self.watcher.close()


def arm_at(session, app, lead):
    """Arms Ticora lead seconds ahead; returns the due second as a time.time() and the seconds
    the arming took to show."""
    button = ArmButton(session, app)
    try:
        due = app.arm(ALERT_TEXT, lead=lead, click=button.click)
        return due, button.drawn()
    finally:
        button.close()


def disarm(app):
    app.click(DISARM, "push button")
    app.assert_buttons(DISARMED)


def arm_soon(session, maps, app, lead=3, tries=5, button=None):
    """Arms Ticora for the second lead seconds ahead; returns it as a time.time(). An arming
    that shows too late to be sure it beat its second is let go, its alert with it. Clicks
    through button (an ArmButton) if given, which then holds the arming's timing."""
    for _ in range(tries):
        due = int(time.time()) + lead  # as app.arm reckons it, for when it gives up
        try:
            due = app.arm(ALERT_TEXT, lead=lead, click=button.click if button else None)
            if button:
                button.drawn()
            app.assert_buttons(ARMED, within=2)
            if time.time() < due - 0.3:
                return due
        except AssertionError:
            pass
        stray = wait_alert(maps, app, due)
        if stray is not None:
            close_alert(session, maps, stray)
        elif app.buttons() == ARMED:
            disarm(app)
    raise AssertionError(f"could not arm Ticora in time {tries} times in a row")


def wait_alert(maps, app, due, timeout=3.0):
    """The map event of the alert box for the due second, or None."""
    return maps.wait(lambda e: e["kind"] == "map" and e["title"] == ALERT_TITLE
                     and e["pid"] == app.pid and e["t"] >= due - 1.5,
                     timeout=max(0.0, due + timeout - time.time()))


def extra_boxes(maps, app, due, alert):
    """Alert boxes other than alert shown for the same due second."""
    return [e for e in maps.since(due - 1.5, "map")
            if e["title"] == ALERT_TITLE and e["pid"] == app.pid and e is not alert]


def close_alert(session, maps, alert):
    """Closes the box with Enter, as its user does, and waits for it to go."""
    session.activate(alert["client"])
    session.key("Return")
    if maps.wait(lambda e: e["kind"] == "unmap" and e["frame"] == alert["frame"]
                 and e["t"] >= alert["t"], timeout=3) is None:
        raise AssertionError("the alert box did not close on Enter")
