"""Ticora as its user sees and handles it on a session: its windows, its controls found on the
accessibility bus by the names a screen reader reads, its alerts and their music."""
import datetime
import os
import time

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


class Program:
    """One running Ticora, told apart from any other by its process id. Started with the
    accessibility bus on, so that its controls can be found and read."""

    def __init__(self, session, extra_env=None, binary=None, name="ticora"):
        self.session = session
        env = dict(session.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **(extra_env or {}))
        self.proc = session.processes.start([binary or os.environ["TICORA_BINARY"]], name, env,
                                            session.log_dir)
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

    def clock(self):
        """The date and time the clock line shows."""
        for node in find_all(self.tree(), "label"):
            if node["name"].startswith(CLOCK_PREFIX):
                return datetime.datetime.strptime(node["name"][len(CLOCK_PREFIX):],
                                                  "%Y-%m-%d %H:%M:%S")
        raise AssertionError("no clock line on the window")

    def buttons(self):
        """确定's and 取消's enabled flags."""
        tree = self.tree()
        return tuple("enabled" in find(tree, "push button", caption)["states"]
                     for caption in (ARM, DISARM))

    def assert_buttons(self, expected, within=3.0):
        wait_for(lambda: self.buttons() == expected, timeout=within,
                 what=f"{ARM} and {DISARM} enabled as {expected}")

    def assert_alive(self):
        """Running still, and answering: its clock line moves on."""
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with status {self.proc.returncode}")
        first = self.clock()
        wait_for(lambda: self.clock() != first, timeout=3, what="the clock line to move on")

    # ---- what the user does -------------------------------------------------------------------
    def click(self, name, role=None):
        """A click in the middle of the control, where the screen shows it."""
        x, y, w, h = self.control(name, role)["extents"]
        self.session.click_at(x + w // 2, y + h // 2)

    def set_text(self, name, text):
        self.a11y.set_text("text", name, text)

    def arm(self, text, music=None, lead=5):
        """Fills in a reminder due lead seconds ahead and clicks 确定. Returns the due second
        as a time.time()."""
        self.set_text(TEXT, text)
        if music is not None:
            self.set_text(MUSIC, music)
        due = datetime.datetime.now().replace(microsecond=0) + datetime.timedelta(seconds=lead)
        for name, value in ((HOUR, due.hour), (MINUTE, due.minute), (SECOND, due.second)):
            self.set_text(name, str(value))
        self.click(ARM, "push button")
        self.assert_buttons(ARMED)
        if time.time() > due.timestamp() - 0.5:
            raise AssertionError("the test was too slow to arm ahead of time")
        return due.timestamp()

    def await_alert(self, due, text=None):
        """Waits for the alert and checks that it is mapped within its second, with the text.
        Returns the box's window and the time.monotonic() it was first seen."""
        absent_at = time.time()
        while not (found := self.windows(ALERT_TITLE)):
            if absent_at > due + 5:
                raise AssertionError(f"no alert; the program's log:\n{self.log()}")
            absent_at = time.time()
        seen = time.monotonic()
        if time.time() < due:
            raise AssertionError(f"the alert came {due - time.time():.2f}s early")
        if absent_at >= due + 1:
            raise AssertionError(f"the alert missed its second by {absent_at - due - 1:.2f}s")
        alert = self.a11y.wait_for_tree(lambda tree: find(tree, "alert", ALERT_TITLE),
                                        what="the alert on the accessibility bus")
        shown = find(alert["children"], "label")["name"]
        if text is not None and shown != text:
            raise AssertionError(f"the alert says {shown[:80]!r}, not {text[:80]!r}")
        return found[0], seen

    def press_ok(self, box):
        """Clicks the alert's OK where the screen shows it, and waits for the box to close."""
        alert = find(self.tree(), "alert", ALERT_TITLE)
        ok = find(alert["children"], "push button", "OK") if alert else None
        if ok is None:
            raise AssertionError("the alert has no OK button")
        x, y, w, h = ok["extents"]
        self.session.click_at(x + w // 2, y + h // 2)
        wait_for(lambda: not self.session.x.is_viewable(box), timeout=5,
                 what="the alert to close")
        return time.monotonic()
