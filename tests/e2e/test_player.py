#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The music's player, a process of its own, on the real program: music paths that name no
plain MP3 file, a player killed, crashed or hung at each moment of an alert, and the sound
server stopped across the due second. None of them costs more than that alert's music: the
box shows on its second, OK closes it, the clock line shows every second from the first arming
to a few seconds after the last OK, and the next alert has its music."""
import os
import signal
import socket
import time

from harness.clock_line import ClockLineWatch, unexplained_skips
from harness.media import make_tone_mp3
from harness.processes import until, wait_for
from harness.program import ARMED, DISARMED, MUSIC
from harness.testcase import DesktopTestCase, main

LEAD = 3               # seconds from arming to the due second
CLIP_SECONDS = 1.5     # the music's length: it loops within each alert
HEARD_WITHIN = 3.0     # seconds from the box to its music, a hung player's replacement's too
SILENT_FOR = 1.0       # seconds of silence after the box that show a path played nothing
AFTER_LAST_OK = 3.0    # seconds the clock line is watched after the last OK
PROMPTLY = 1.0         # seconds for the window to answer once the box is closed


def resume(pid):
    """Lets a stopped process go on, if it is still there."""
    try:
        os.kill(pid, signal.SIGCONT)
    except ProcessLookupError:
        pass


class PlayerTestCase(DesktopTestCase):
    """One program per test, its window in a corner, out of the boxes' way, its clock line
    watched and the sink recorded throughout."""
    desktop_options = {"audio": "pulseaudio"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.music = make_tone_mp3(os.path.join(cls.session.home, "闹钟.mp3"),
                                  seconds=CLIP_SECONDS)

    def setUp(self):
        super().setUp()
        self.app = self.start()
        self.session.move(self.app.window, 0, 0)
        self.watched_from = time.time()
        self.clock_line = ClockLineWatch(self.session, self.app)
        self.addCleanup(self.clock_line.close)
        self.recording = self.session.sound.record()
        self.addCleanup(lambda: self.recording.stop())

    def alert(self, text, path, before_due=None):
        """Arms a reminder with that music, calls before_due(due) if given, and returns its
        box, which must show on its second."""
        due = self.app.arm(text, path, lead=LEAD)
        self.app.assert_buttons(ARMED)
        if before_due:
            before_due(due)
        return self.app.await_alert(due, text)

    def heard(self, alert):
        """Whether the music sounded within HEARD_WITHIN of the box."""
        # The music may set in a moment before the box is seen mapped.
        since = self.recording.offset(alert.seen) - 0.5
        try:
            wait_for(lambda: self.recording.first_sound(after_s=since) is not None,
                     timeout=HEARD_WITHIN, what="the music")
        except AssertionError:
            return False
        return True

    def silent(self, alert):
        shown = self.recording.offset(alert.seen)
        return self.recording.audible_fraction(shown - 0.5, shown + SILENT_FOR) == 0

    def close(self, alert):
        self.app.press_ok(alert.window)
        self.app.assert_buttons(DISARMED, within=PROMPTLY)
        self.last_ok = time.time()

    def next_alert_has_music(self):
        alert = self.alert("下一个提醒", self.music)
        self.assertTrue(self.heard(alert), "the next alert had no music")
        self.close(alert)

    def player(self):
        """The program's player, once it has one."""
        return wait_for(self.app.players, what="the program's player")[0]

    def assert_clock_line_kept_every_second(self):
        until(self.last_ok + AFTER_LAST_OK)
        self.app.assert_alive()
        errors = self.clock_line.errors(self.watched_from, time.time())
        self.assertEqual((unexplained_skips(errors), errors["doubled"]), ([], []),
                         f"the clock line over {errors['seconds']} s")


class BadMusicPathTest(PlayerTestCase):
    def make_paths(self):
        """(what, path, whether it plays) for each path a user might leave in the music box."""
        home = self.session.home
        tone = make_tone_mp3(os.path.join(home, "整首.mp3"), seconds=CLIP_SECONDS)
        with open(tone, "rb") as f:
            whole = f.read()

        def write(name, data):
            path = os.path.join(home, name)
            with open(path, "wb") as f:
                f.write(data)
            return path

        third = len(whole) // 3
        corrupted = write("坏了.mp3", whole[:third] + os.urandom(2048) + whole[third + 2048:])
        truncated = write("半首.mp3", whole[:len(whole) // 2])
        noise = os.path.join(home, "噪音.mp3")
        with open(noise, "wb") as f:
            for _ in range(64):
                f.write(os.urandom(1 << 20))
        text = write("说明.mp3", "这不是音乐。\n".encode() * 200)
        folder = os.path.join(home, "文件夹.mp3")
        os.mkdir(folder)
        pipe = os.path.join(home, "管道.mp3")
        os.mkfifo(pipe)
        deep = home
        while len(deep) < 4000 - 250:
            deep = os.path.join(deep, "d" * 200)
        os.makedirs(deep)
        long_path = os.path.join(deep, "t" * (4000 - len(deep) - 5) + ".mp3")
        os.link(tone, long_path)
        broken_line = os.path.join(home, "第一行\n第二行.mp3")
        os.link(tone, broken_line)
        # Those that play come between those that do not, and show the next alert's music.
        return [
            ("/dev/zero", "/dev/zero", False),
            ("a corrupted MP3", corrupted, True),
            ("/dev/urandom", "/dev/urandom", False),
            ("a truncated MP3", truncated, True),
            ("a folder", folder, False),
            # The program's working directory is the test's.
            ("a relative path", os.path.relpath(tone), True),
            ("64 MiB of noise", noise, False),
            (f"a {len(long_path)}-character path", long_path, True),
            ("a text file", text, False),
            ("a path with a line break", broken_line, True),
            ("an http address that never answers",
             f"http://127.0.0.1:{self.server.getsockname()[1]}/闹钟.mp3", False),
            ("a file:// address", "file://" + tone, False),
            ("a named pipe with no writer", pipe, False),
        ]

    def connections(self):
        """How many connections the test's server has been offered."""
        made = 0
        while True:
            try:
                self.server.accept()[0].close()
                made += 1
            except BlockingIOError:
                return made

    def test_each_path_costs_at_most_its_own_music(self):
        # An address the player could reach, if it took it for one: it would wait for ever.
        self.server = socket.create_server(("127.0.0.1", 0))
        self.server.setblocking(False)
        self.addCleanup(self.server.close)
        owes_music = False
        for what, path, plays in self.make_paths():
            with self.subTest(what):
                if owes_music and not plays:
                    self.next_alert_has_music()
                alert = self.alert(what, path)
                self.assertEqual(self.app.read(MUSIC), path, "the music box changed the path")
                if plays:
                    self.assertTrue(self.heard(alert), "no music")
                else:
                    self.assertTrue(self.silent(alert), "a sound")
                self.close(alert)
                owes_music = not plays
        self.next_alert_has_music()
        self.assertEqual(self.connections(), 0, "the player connected to an http address")
        self.assert_clock_line_kept_every_second()


class PlayerFaultTest(PlayerTestCase):
    def test_a_player_killed_or_crashed_costs_at_most_its_alert_music(self):
        # Each alert whose player is killed is followed by one whose music is heard.
        for sig in (signal.SIGKILL, signal.SIGSEGV):
            with self.subTest(signal=sig.name, moment="armed, before the due second"):
                def kill_while_armed(due):
                    victim = self.player()
                    os.kill(victim, sig)
                    wait_for(lambda: self.app.players() and victim not in self.app.players(),
                             what="a new player in the dead one's place")

                # Replaced at once, the player still plays this alert's music.
                alert = self.alert("等着的被杀", self.music, kill_while_armed)
                self.assertTrue(self.heard(alert), "no music with the alert")
                self.close(alert)

            with self.subTest(signal=sig.name, moment="at the due second"):
                def kill_at_due(due):
                    victim = self.player()
                    until(due)
                    os.kill(victim, sig)

                self.close(self.alert("到点被杀", self.music, kill_at_due))

            with self.subTest(signal=sig.name, moment="while the music loops"):
                alert = self.alert("放着被杀", self.music)
                self.assertTrue(self.heard(alert), "no music with the alert")
                until(time.time() + CLIP_SECONDS)
                os.kill(self.player(), sig)
                self.app.assert_alive()
                self.close(alert)
        self.next_alert_has_music()
        self.assert_clock_line_kept_every_second()

    def test_a_player_that_hangs_at_the_due_second_is_replaced(self):
        def stop_at_due(due):
            victim = self.player()
            self.addCleanup(resume, victim)
            until(due)
            os.kill(victim, signal.SIGSTOP)

        alert = self.alert("卡住了", self.music, stop_at_due)
        self.assertTrue(self.heard(alert), "the hung player was not replaced in time")
        self.close(alert)
        self.next_alert_has_music()
        self.assert_clock_line_kept_every_second()


class SoundServerStoppedTest(PlayerTestCase):
    def test_sound_server_stopped_across_the_due_second(self):
        server = self.session.sound.procs[0]

        def stop_server(due):
            until(due - 1)
            os.kill(server.pid, signal.SIGSTOP)
            self.addCleanup(resume, server.pid)

        alert = self.alert("音响停了", self.music, stop_server)
        self.app.assert_alive()
        os.kill(server.pid, signal.SIGCONT)
        self.close(alert)
        # The recording stood still with its server: a fresh one times the next music.
        self.recording.stop()
        self.recording = self.session.sound.record()
        self.next_alert_has_music()
        self.assert_clock_line_kept_every_second()


if __name__ == "__main__":
    main()
