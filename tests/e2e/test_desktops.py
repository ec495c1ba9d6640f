# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A day with Ticora on each desktop its users run: the window and its tray icon, putting the
window away and getting it back from the icon, an alert with music while the user works in
another program, and the way out. Each desktop plays through one of the two sound servers. On
the Wayland sessions (GNOME, KDE Plasma), the program the user types into is a native Wayland
one, as most are there; on GNOME one alert comes while the shell is busy, and on KDE Plasma one
while a video holds an idle inhibitor."""
import os
import sys
import time
import unittest

from harness.desktops import Gnome, Kde, KdeWayland, LXQt, Openbox, Xfce
from harness.desktops.session import WaylandWindow
from harness.helpers.client import Helper
from harness.media import make_tone_mp3
from harness.processes import until, wait_for
from harness.program import (ALERT_TITLE, ARM, ARMED, DISARMED, MAIN_TITLE,
                             TRAY_TOGGLE_ENTRY, TRAY_TOOLTIP)
from harness.testcase import DesktopTestCase
from harness.work import Editor
from harness.watchers import MapWatcher

DESKTOPS = [
    (Openbox, "pulseaudio"),
    (Xfce, "pipewire"),
    (LXQt, "pulseaudio"),
    (Gnome, "pipewire"),
    (Kde, "pulseaudio"),
    (KdeWayland, "pipewire"),
]
# Openbox (LXQt's too) and KWin stack a full-screen window that has the focus above every other
# window, those kept above included: there the box must take the keyboard to be seen at all,
# and its guard keeps the typing from closing it. Xfce and GNOME keep it above without; so does
# KWin on Wayland, whose full-screen Wayland window the box cannot see, as a critical
# notification.
FULL_SCREEN_ABOVE_WITHOUT_KEYBOARD = (Xfce, Gnome, KdeWayland)
# Where a video's idle inhibitor may hide the user's pause from the idle count, the key a user
# gives the focus to a window that asks for attention with (KWin's default).
ATTENTION_KEYS = {KdeWayland: "super+ctrl+a"}
KEYBOARD_AFTER_ATTENTION_KEY = 1.0
TONE_SECONDS = 30  # outlasts the test's listening, so that only OK can stop it
PLAYING = 0.8  # share of 50 ms slices above silence while music is heard
LEAD = 6  # seconds from arming to the due second
# The user types about eleven keys a second, spaces and line breaks among them, from
# TYPING_BEFORE seconds before the due second to TYPING_AFTER seconds after it.
KEY_GAP = 0.09
TYPING_BEFORE, TYPING_AFTER = 2.0, 3.0
TYPED = ("the plan for today\nread the notes and write back " * 3)[
    :round((TYPING_BEFORE + TYPING_AFTER) / KEY_GAP)]
PAUSE = 1.0  # seconds the user stops before pressing Return on the box
# Once the user has stopped, the box takes the keyboard within this many seconds.
KEYBOARD_AFTER_PAUSE = 2.0
# The names the editor gives the keys typed.
KEY_NAMES = {" ": "space", "\n": "Return", ",": "comma", ".": "period"}
CLICKING_AFTER = 0.5  # seconds of clicking on after the box appeared
WM_RESTACK_S = 0.1  # a window manager's restacking of the frames as a new one appears
# Beneath a full-screen window, the box finds itself there and takes the keyboard within this.
TAKING_THE_KEYBOARD_S = 0.3


class DesktopDay:
    """One desktop's run, kept in one test: each step needs the state the one before left. Made
    a DesktopTestCase for each desktop and sound server by _case()."""
    desktop_per_test = True

    def toggle_from_tray(self, program):
        """A user's single click on the icon, or where the host opens a menu on a single
        click, the click and then the menu's entry."""
        if self.session.tray_menu_entries(program.pid) is not None:
            self.session.click_tray_menu_entry(program.pid, TRAY_TOGGLE_ENTRY)
        else:
            self.session.click_tray(program.pid)

    def wait_shown(self, program, what):
        wait_for(lambda: self.session.is_shown(program.window), timeout=10, what=what)

    def wait_hidden(self, program, what):
        wait_for(lambda: self.session.is_hidden(program.window), timeout=10, what=what)

    def arm_and_put_away(self, program, text, music, other):
        """Arms from the window, puts it away and goes back to the other program. Returns the
        due second."""
        s = self.session
        self.toggle_from_tray(program)
        self.wait_shown(program, "the window back for arming")
        s.activate(program.window)
        due = program.arm(text, music=music, lead=LEAD)
        # A busy shell now and then drops a click; its user sees 确定 still there, and clicks
        # it again.
        try:
            program.assert_buttons(ARMED, within=1.0)
        except AssertionError:
            program.click(ARM, "push button")
            program.assert_buttons(ARMED)
        s.minimise(program.window)
        self.wait_hidden(program, "the window away before the alert")
        s.activate(other.window)
        return due

    def assert_above_a_wayland_window(self, maps, box, other, due):
        """The box shows above the native Wayland program, as the compositor stacks them,
        within its due second, and stays there."""
        s = self.session
        bx, by, bw, bh = s.outer_geometry(box)
        ox, oy, ow, oh = s.outer_geometry(other.window)
        self.assertTrue(ox <= bx and oy <= by and bx + bw <= ox + ow and by + bh <= oy + oh,
                        f"the box {bx, by, bw, bh} does not lie within the other program's "
                        f"window {ox, oy, ow, oh}")
        mapped = maps.wait(lambda e: e["kind"] == "map" and e["client"] == box, 2)
        self.assertIsNotNone(mapped, "the box's appearance went unseen")
        wait_for(lambda: s.is_above(box, other.window), timeout=2,
                 what="the box to come above the program the user works in")
        self.assertLess(time.time(), due + 1, "the box came above it after its second")

    def assert_above_from_the_start(self, maps, box, other, due, restack=WM_RESTACK_S):
        """The box shows above the other program from the moment any of it shows, within its
        due second, and stays there. Lying within the other program's frame, the box shows
        nothing while it is beneath it: a window manager that maps a window before it raises it
        may have it there for a moment, and one that restacks every frame one by one may pass
        it beneath others on its way to its place (KWin puts each frame just below the one
        before, from the top down, so a new frame created on top goes down past the frames
        not yet restacked)."""
        s = self.session
        box_frame, other_frame = s.x.top_of(box), s.x.top_of(other.window)
        bx, by, bw, bh = s.x.geometry(box_frame)
        ox, oy, ow, oh = s.x.geometry(other_frame)
        self.assertTrue(ox <= bx and oy <= by and bx + bw <= ox + ow and by + bh <= oy + oh,
                        "the box does not lie within the other program's window")
        mapped = maps.wait(lambda e: e["kind"] == "map" and e["frame"] == box_frame, 2)
        self.assertIsNotNone(mapped, "the box's appearance went unseen")
        orders = [(t, frames) for t, frames in maps.orders_since(mapped["t"])
                  if box_frame in frames and other_frame in frames]
        above = [frames.index(box_frame) > frames.index(other_frame) for _, frames in orders]
        self.assertIn(True, above, "the box never came above the program the user works in")
        first = above.index(True)
        self.assertLess(orders[first][0], due + 1, "the box came above it after its second")
        settled = [a for (t, _), a in zip(orders, above) if t >= mapped["t"] + restack]
        self.assertNotIn(False, settled, "the box went beneath it again: " + ", ".join(
            f"{(t - mapped['t']) * 1000:.1f} ms {'above' if a else 'beneath'}"
            for (t, _), a in zip(orders, above)))
        if first:
            print(f"{s.name}: the box came up beneath, and above "
                  f"{(orders[first][0] - mapped['t']) * 1000:.1f} ms later", file=sys.stderr)
        self.assertTrue(s.x.is_above(box, other.window),
                        "the box went beneath the program the user works in")

    def close_with_return_after_a_pause(self, box, recording, attention_key=None):
        """The user pauses, the box open and its music playing all along; the box takes the
        keyboard, and Return, sent to wherever the focus is, closes it and stops the music.
        Where an attention key is given, the pause may go unseen: after it the user presses that
        key, which gives the box the keyboard."""
        s = self.session
        self.assertTrue(s.x.is_viewable(box), "keys or clicks meant for the other program "
                        "closed the box")
        paused_at = time.time()
        paused = recording.offset(time.monotonic())
        if attention_key:
            until(paused_at + PAUSE)
            s.key(attention_key)
            wait_for(lambda: s.x.input_focus() == box, timeout=KEYBOARD_AFTER_ATTENTION_KEY,
                     what=f"{attention_key} after a pause to give the box the keyboard")
        else:
            wait_for(lambda: s.x.input_focus() == box, timeout=KEYBOARD_AFTER_PAUSE,
                     what="the box to take the keyboard once the user paused")
            until(paused_at + PAUSE)
        self.assertTrue(s.x.is_viewable(box), "the box closed by itself")
        # The recording lags the sound a little.
        wait_for(lambda: recording.seconds() > paused + PAUSE, timeout=5,
                 what="the pause on the recording")
        self.assertGreater(recording.audible_fraction(paused, paused + PAUSE), PLAYING,
                           "the music stopped while the box was open")
        s.key("Return")
        wait_for(lambda: not s.x.is_viewable(box), timeout=5,
                 what="Return after a pause to close the box")
        silent_from = recording.offset(time.monotonic()) + 0.3
        wait_for(lambda: recording.seconds() > silent_from + 1.0, timeout=5,
                 what="a second of recording after the box closed")
        self.assertEqual(recording.audible_fraction(silent_from, silent_from + 1.0), 0.0,
                         "the music plays on after the box closed")

    def alert_while_typing(self, program, music, fullscreen, busy_shell=False, video=False):
        """The user types in another program from before the due second to after it, the
        shell stalling just after the box comes where busy_shell is set, and a video holding
        an idle inhibitor beside it where video is. Returns where the box's OK button was."""
        s = self.session
        if video:
            self.play_video()
        other = Editor(s, wayland=s.wayland)
        self.addCleanup(other.end)
        text = "全屏时到点" if fullscreen else "看视频时到点" if video else "该开会了"
        due = self.arm_and_put_away(program, text, music, other)
        if fullscreen:
            other.go_fullscreen()
        maps = MapWatcher(s)
        self.addCleanup(maps.close)
        recording = s.sound.record()
        self.addCleanup(recording.stop)
        stalled = s.stall_when_shown(program.pid) if busy_shell else None
        until(due - TYPING_BEFORE)
        typed = s.type_text(TYPED, KEY_GAP)

        alert = program.await_alert(due, text)
        keyless = not fullscreen or isinstance(s, FULL_SCREEN_ABOVE_WITHOUT_KEYBOARD)
        if isinstance(other.window, WaylandWindow):
            self.assert_above_a_wayland_window(maps, alert.window, other, due)
        else:
            self.assert_above_from_the_start(
                maps, alert.window, other, due,
                restack=WM_RESTACK_S if keyless else WM_RESTACK_S + TAKING_THE_KEYBOARD_S)
        ok_place = program.ok_button()["extents"]
        # Stalled, the shell sends the keys it types later.
        typed(timeout=TYPING_BEFORE + len(TYPED) * KEY_GAP + 5)
        self.assertGreater(time.time(), due + TYPING_AFTER - 1, "the typing ended early")
        if stalled:
            self.assertTrue(stalled(), "the shell did not stall as the box came")
        self.assertTrue(s.x.is_viewable(alert.window), "the typing closed the box")
        self.assertTrue(s.is_above(alert.window, other.window),
                        "the box went beneath the program the user types in")
        where = (f"{s.name}{' full screen' if fullscreen else ''}"
                 f"{', the shell busy' if busy_shell else ''}")
        if not keyless:
            print(f"{where}: the editor was given {len(other.keys())} of the {len(TYPED)} keys "
                  "typed, the box taking the keyboard to be seen", file=sys.stderr)
        else:
            expected = [KEY_NAMES.get(c, c) for c in TYPED]
            try:
                wait_for(lambda: len(other.keys()) >= len(expected), timeout=5,
                         what="every key typed to reach the editor")
            finally:
                print(f"{where}: the editor was given {len(other.keys())} of the {len(TYPED)} "
                      "keys typed", file=sys.stderr)
            self.assertEqual(other.keys(), expected, "the editor was not given the keys typed")
        self.close_with_return_after_a_pause(
            alert.window, recording, attention_key=ATTENTION_KEYS[type(s)] if video else None)
        program.assert_buttons(DISARMED)
        other.end()
        return ok_place

    def play_video(self):
        """A video player beside the user's work, holding an idle inhibitor while it plays, as
        players do; the desktop must grant it."""
        s = self.session
        video = Helper(s, "video", "video.py", env=dict(s.env, GDK_BACKEND="wayland"))
        self.addCleanup(video.close)
        try:
            video.take(15, "the video's idle inhibitor")
        except RuntimeError as error:
            raise AssertionError(f"the desktop refused the video's idle inhibitor: {error}")

    def alert_under_clicks(self, program, music, ok_place):
        """The user clicks, again and again, where the box's OK comes up, from just before the
        due second to half a second after the box appeared."""
        s = self.session
        other = Editor(s)
        self.addCleanup(other.end)
        due = self.arm_and_put_away(program, "点到了吗", music, other)
        maps = MapWatcher(s)
        self.addCleanup(maps.close)
        recording = s.sound.record()
        self.addCleanup(recording.stop)

        def box_mapped():
            return maps.wait(lambda e: e["kind"] == "map" and e["pid"] == program.pid
                             and e["title"] == ALERT_TITLE, 0)

        x, y, w, h = ok_place
        until(due - 0.3)
        while (mapped := box_mapped()) is None or time.time() < mapped["t"] + CLICKING_AFTER:
            s.click_at(x + w // 2, y + h // 2)
            if time.time() > due + 3:
                raise AssertionError("no alert under the clicks")
        self.assertLess(mapped["t"], due + 1, "the box missed its second")
        self.close_with_return_after_a_pause(mapped["client"], recording)
        program.assert_buttons(DISARMED)
        other.end()

    def test_a_day_with_ticora(self):
        try:
            self.day()
        except AssertionError as error:
            # The screen as the failing step left it, before the cleanups end the programs.
            self.fail_with_evidence(error, f"desktops-{self.session.name}")

    def day(self):
        s = self.session
        music = make_tone_mp3(os.path.join(s.home, "tone.mp3"), seconds=TONE_SECONDS)
        program = self.start()
        self.assertEqual(s.x.title(program.window), MAIN_TITLE)
        self.wait_shown(program, "the main window shown")

        icon = wait_for(lambda: s.tray_icon(program.pid), timeout=15, what="the tray icon")
        if s.tray_protocol == "sni":
            self.assertEqual(icon.tooltip, TRAY_TOOLTIP)
        # A menu only where the host gives a single click to it; elsewhere a left click
        # reaches the program, and a right click has nothing to open.
        expected_menu = [TRAY_TOGGLE_ENTRY] if isinstance(s, Gnome) else None
        self.assertEqual(s.tray_menu_entries(program.pid), expected_menu)

        s.minimise(program.window)
        self.wait_hidden(program, "minimising to hide the window")
        for round_ in range(2):
            self.toggle_from_tray(program)
            self.wait_shown(program, f"the icon to bring the window back ({round_ + 1})")
            self.toggle_from_tray(program)
            self.wait_hidden(program, f"the icon to put the window away ({round_ + 1})")

        if s.tray_protocol == "xembed":
            # A right click does nothing: the next left click still brings the window back.
            # (The StatusNotifierItem hosts of Xfce and LXQt open an empty menu of their own
            # for an item without one, and that menu takes the next click.)
            s.click_tray(program.pid, button=3)
            self.assertFalse(s.popup_menu_shown(), "a right click opened a menu")

        # Armed from the window, then the window away and the user at work in another program,
        # typing on through the alert's second; then full screen; then clicking where the box
        # comes up.
        ok_place = self.alert_while_typing(program, music, fullscreen=False)
        self.alert_while_typing(program, music, fullscreen=True)
        if isinstance(s, Gnome):
            self.alert_while_typing(program, music, fullscreen=False, busy_shell=True)
        if type(s) in ATTENTION_KEYS:
            self.alert_while_typing(program, music, fullscreen=False, video=True)
        self.alert_under_clicks(program, music, ok_place)

        handle = s.tray_handle(program.pid)
        self.toggle_from_tray(program)
        self.wait_shown(program, "the window back to leave")
        s.activate(program.window)
        s.key("Escape")
        self.assertEqual(program.exit_status(), 0)
        wait_for(lambda: not s.tray_shows(handle), timeout=10, what="the icon to leave the tray")


def _case(desktop, sound):
    name = f"Test{desktop.__name__}With{sound.capitalize()}"
    return name, type(name, (DesktopDay, DesktopTestCase),
                      {"desktop": desktop, "desktop_options": {"audio": sound}})


globals().update(_case(desktop, sound) for desktop, sound in DESKTOPS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
