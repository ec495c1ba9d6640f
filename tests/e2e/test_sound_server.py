#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The music's processes and the sound server, on the real program: a sound server slow to
answer, and one restarted while the music loops, cost the music no more than the server's own
delay; the player and its decoder stay out of the terminal the program was started in; the
decoder, started while the reminder waits, is started anew at the due second if it has gone; and,
reading the music file, it holds nothing else: no socket, no environment."""
import os
import pty
import select
import threading
import time

import psutil

from harness.media import make_tone_mp3
from harness.processes import wait_for
from harness.program import ARMED, DISARMED, PLAYER
from harness.slow_server import SlowServer
from harness.testcase import DesktopTestCase, main

DECODER = "ticora-decoder"
LEAD = 3               # seconds from arming to the due second
CLIP_SECONDS = 1.5     # the music's length: it loops within each alert
HEARD_WITHIN = 3.0     # seconds from the box to its music
# Seconds a sound server that is slow to answer takes over its first answer to a client.
SLOW_ANSWERS = (1.5, 4.0)
AFTER_ANSWER = 1.0     # seconds from the server's answer to the music
AFTER_RESTART = 2.0    # seconds from the server's return to the music
# Seconds a decoder may give no music, while the player wants some, before it is taken for
# stuck (reading a file on a mount that stopped answering, say); a new player starts at once.
DECODER_STUCK = 5.0
STOPS_WITHIN = 0.5     # seconds from OK to silence
SILENT_FOR = 1.0       # seconds of silence that show the music has stopped
PROMPTLY = 1.0         # seconds for the window to answer once the box is closed


class Terminal:
    """A terminal for the program to be started in, as from a shell: `secondary` is the side
    the program is given, and what it shows is copied as it comes into a file."""

    def __init__(self, copy_to):
        self.primary, self.secondary = pty.openpty()
        self.path = os.ttyname(self.secondary)
        self.device = os.fstat(self.secondary).st_rdev
        self._copy = open(copy_to, "ab", buffering=0)
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        # Read all along: a program whose terminal is not read blocks once its buffer is full.
        while not self._done.is_set():
            if not select.select([self.primary], [], [], 0.1)[0]:
                continue
            try:
                data = os.read(self.primary, 1 << 16)
            except OSError:  # no one has the terminal open any more
                return
            if not data:
                return
            self._copy.write(data)

    def let_go(self):
        """Closes this side's copy of the secondary, once the program has its own."""
        if self.secondary is not None:
            os.close(self.secondary)
            self.secondary = None

    def close(self):
        self.let_go()
        self._done.set()
        self._thread.join()
        os.close(self.primary)
        self._copy.close()


def first_heard(recording, after_s, within):
    """The offset in the recording of the first sound at or after after_s, if there is one
    within `within` seconds from now; else None."""
    try:
        return wait_for(lambda: (t := recording.first_sound(after_s=after_s)) is not None
                        and (t,), timeout=within, what="the music")[0]
    except AssertionError:
        return None


def descriptors(pid):
    """What each of the process's descriptors refers to, by number."""
    folder = f"/proc/{pid}/fd"
    links = {}
    for name in os.listdir(folder):
        try:
            links[int(name)] = os.readlink(os.path.join(folder, name))
        except FileNotFoundError:  # closed meanwhile
            pass
    return links


def stat_fields(pid):
    """/proc/PID/stat's fields after the command's name: state, ppid, pgrp, session, tty_nr..."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()


def controlling_terminal(pid):
    """The device number of the process's controlling terminal, 0 for none."""
    return int(stat_fields(pid)[4])


def access_mode(pid, fd):
    with open(f"/proc/{pid}/fdinfo/{fd}") as f:
        flags = next(line for line in f if line.startswith("flags:"))
    return int(flags.split()[1], 8) & os.O_ACCMODE


def live(processes, name=None):
    """Those of the psutil processes that are running, with that name if given."""
    found = []
    for process in processes:
        try:
            if process.status() != psutil.STATUS_ZOMBIE and name in (None, process.name()):
                found.append(process)
        except psutil.NoSuchProcess:
            pass
    return found


def music_processes(app):
    """Every running process under the program: its players, and their decoders."""
    try:
        return live(psutil.Process(app.pid).children(recursive=True))
    except psutil.NoSuchProcess:
        return []


def decoders(app):
    """The running decoders of the program's players."""
    found = []
    for pid in app.players():
        try:
            found += live(psutil.Process(pid).children(), DECODER)
        except psutil.NoSuchProcess:
            pass
    return found


def decoding(app, music):
    """The running decoders of the program's players that hold the music file."""
    found = []
    for decoder in decoders(app):
        try:
            if descriptors(decoder.pid).get(0) == os.path.realpath(music):
                found.append(decoder)
        except FileNotFoundError:  # ended meanwhile
            pass
    return found


class SoundServerTest(DesktopTestCase):
    desktop_options = {"audio": "pulseaudio"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.music = make_tone_mp3(os.path.join(cls.session.home, "闹钟.mp3"),
                                  seconds=CLIP_SECONDS)

    def start_program(self, **kwargs):
        app = self.start(**kwargs)
        self.session.move(app.window, 0, 0)
        return app

    def alert(self, app, text):
        """Arms a reminder with the music and returns its box, which must show on its
        second."""
        due = app.arm(text, self.music, lead=LEAD)
        app.assert_buttons(ARMED)
        return app.await_alert(due, text)

    def close(self, app, alert):
        """Closes the box with OK; returns when, by time.monotonic()."""
        closed = app.press_ok(alert.window)
        app.assert_buttons(DISARMED, within=PROMPTLY)
        return closed

    def test_a_slow_sound_server_holds_back_only_the_music(self):
        upstream = self.session.env["PULSE_SERVER"].removeprefix("unix:")
        slow = SlowServer(os.path.join(self.session.home, "slow.sock"), upstream)
        self.addCleanup(slow.stop)
        app = self.start_program(extra_env={"PULSE_SERVER": f"unix:{slow.path}"})
        recording = self.session.sound.record()
        self.addCleanup(recording.stop)
        for delay in SLOW_ANSWERS:
            with self.subTest(answers_after=delay):
                slow.delay = delay
                alert = self.alert(app, "音响慢")
                due = alert.seen - alert.late
                # The music may set in a moment before the box is seen mapped.
                heard = first_heard(recording, recording.offset(due) - 0.5,
                                    delay + HEARD_WITHIN)
                self.close(app, alert)
                self.assertIsNotNone(heard, f"no music; the program's log:\n{app.log()}")
                taken = slow.taken_before(recording.started + heard)
                self.assertIsNotNone(taken, "music without a connection to the sound server")
                # The music waits for its second, and for the server's answer: no longer.
                since = recording.offset(max(taken, due))
                self.assertLessEqual(heard - since, AFTER_ANSWER,
                                     f"the music came {heard - since:.2f} s after the server "
                                     f"answered ({taken - due:+.2f} s from the due second)")

    def test_music_goes_on_when_the_sound_server_restarts(self):
        app = self.start_program()
        self.recording = self.session.sound.record()
        self.addCleanup(lambda: self.recording.stop())
        alert = self.alert(app, "音响重启")
        heard = first_heard(self.recording, self.recording.offset(alert.seen) - 0.5,
                            HEARD_WITHIN)
        self.assertIsNotNone(heard, "no music before the restart")
        # Into its second round, looping.
        wait_for(lambda: self.recording.seconds() > heard + CLIP_SECONDS + 0.2,
                 what="the music's second round")
        self.session.sound.restart()
        back = time.monotonic()
        # The restart ended the recording with its server.
        self.recording = self.session.sound.record()
        again = first_heard(self.recording, 0.0, AFTER_RESTART + HEARD_WITHIN)
        still_open = self.session.x.is_viewable(alert.window)
        self.assertTrue(still_open, "the box closed with the sound server")
        closed = self.close(app, alert)
        self.assertIsNotNone(again, "no music after the sound server came back; the "
                             f"program's log:\n{app.log()}")
        late = again - self.recording.offset(back)
        self.assertLessEqual(late, AFTER_RESTART,
                             f"the music came {late:.2f} s after the sound server was back")
        # One player took the lost one's place and waited for the server; none failed.
        self.assertNotIn("failed again", app.log())
        self.assertNotIn("Assertion", app.log())
        quiet_from = self.recording.offset(closed) + STOPS_WITHIN
        self.assertEqual(self.recording.audible_fraction(quiet_from, quiet_from + SILENT_FOR),
                         0, "the music went on after OK")
        app.assert_alive()

    def test_a_stuck_decoder_is_replaced(self):
        app = self.start_program()
        recording = self.session.sound.record()
        self.addCleanup(recording.stop)
        alert = self.alert(app, "解码卡住")
        heard = first_heard(recording, recording.offset(alert.seen) - 0.5, HEARD_WITHIN)
        self.assertIsNotNone(heard, "no music before the decoder was stopped")
        stuck = wait_for(lambda: decoders(app), timeout=HEARD_WITHIN, what="the decoder")[0]
        stuck.suspend()
        self.addCleanup(lambda: stuck.is_running() and stuck.resume())
        stopped = time.monotonic()
        # What it decoded before it stopped plays out first.
        again = first_heard(recording, recording.offset(stopped) + 1.0,
                            DECODER_STUCK + HEARD_WITHIN)
        replaced = [d.pid for d in decoders(app)]
        self.close(app, alert)
        self.assertIsNotNone(again, f"no music after the decoder stuck; the program's log:\n"
                             f"{app.log()}")
        self.assertNotIn(stuck.pid, replaced, "the stuck decoder is still the one playing")
        self.assertLessEqual(again - recording.offset(stopped), DECODER_STUCK + AFTER_RESTART)
        # Its player ended it on the way out: nothing is left behind, stopped or not.
        wait_for(lambda: not stuck.is_running() or stuck.status() == psutil.STATUS_ZOMBIE,
                 what="the stuck decoder to end")
        app.assert_alive()

    def test_a_decoder_gone_while_the_reminder_waits_is_started_anew(self):
        app = self.start_program()
        recording = self.session.sound.record()
        self.addCleanup(recording.stop)
        due = app.arm("解码器没了", self.music, lead=LEAD)
        waiting = wait_for(lambda: decoders(app), what="the decoder started at arming")[0]
        player = waiting.ppid()
        held = descriptors(waiting.pid)
        self.assertNotIn(os.path.realpath(self.music), held.values(),
                         "the decoder holds the music before its second")
        waiting.kill()
        alert = app.await_alert(due, "解码器没了")
        heard = first_heard(recording, recording.offset(alert.seen) - 0.5, HEARD_WITHIN)
        playing = [(d.pid, d.ppid()) for d in decoding(app, self.music)]
        self.close(app, alert)
        self.assertIsNotNone(heard, f"no music; the program's log:\n{app.log()}")
        self.assertNotIn(waiting.pid, [pid for pid, _ in playing])
        # Its player started another in its place: none was lost to it.
        self.assertEqual([ppid for _, ppid in playing], [player],
                         f"the player was replaced; the program's log:\n{app.log()}")
        app.assert_alive()

    def test_music_processes_keep_out_of_the_programs_terminal(self):
        terminal = Terminal(os.path.join(self.session.log_dir, "ticora.log"))
        self.addCleanup(terminal.close)
        try:
            app = self.start_program(terminal=terminal.secondary)
        finally:
            terminal.let_go()
        self.assertEqual(controlling_terminal(app.pid), terminal.device,
                         "the program did not start with the test's terminal as its own")
        alert = self.alert(app, "终端")
        try:
            wait_for(lambda: decoders(app), timeout=HEARD_WITHIN, what="the decoder")
        except AssertionError:
            pass  # told below, with what the processes there are hold
        session = os.getsid(app.pid)
        found, problems = [], []
        for process in music_processes(app):
            try:
                name, pid = process.name(), process.pid
                held = sorted(fd for fd, link in descriptors(pid).items()
                              if link in (terminal.path, "/dev/tty"))
                if held:
                    problems.append(f"{name} {pid} holds the terminal as descriptors {held}")
                if os.getsid(pid) == session:
                    problems.append(f"{name} {pid} is in the program's session")
                if controlling_terminal(pid) != 0:
                    problems.append(f"{name} {pid} has a controlling terminal")
                found.append(name)
            except (psutil.NoSuchProcess, FileNotFoundError, ProcessLookupError):
                pass  # ended meanwhile
        self.close(app, alert)
        self.assertEqual(problems, [])
        self.assertIn(PLAYER, found, "no player while the music played")
        self.assertIn(DECODER, found, "no decoder while the music played")

    def test_the_decoder_holds_the_music_file_and_nothing_else(self):
        app = self.start_program()
        alert = self.alert(app, "解码")
        try:
            found = wait_for(lambda: decoding(app, self.music), timeout=HEARD_WITHIN,
                             what="the decoder with the music")[0]
        except AssertionError:
            decoder = None
        else:
            decoder = found.pid
            held = descriptors(decoder)
            with open(f"/proc/{decoder}/environ", "rb") as f:
                environment = f.read()
            mode = access_mode(decoder, 0) if 0 in held else None
            sessions = os.getsid(decoder), os.getsid(found.ppid())
        players = {pid: descriptors(pid) for pid in app.players()}
        self.close(app, alert)
        music = os.path.realpath(self.music)
        for pid, links in players.items():
            with self.subTest("the player holds no descriptor of the music", player=pid):
                self.assertNotIn(music, links.values())
        with self.subTest("the decoder"):
            self.assertIsNotNone(decoder, "no decoder while the music played")
            with self.subTest("no socket"):
                self.assertEqual([link for link in held.values() if link.startswith("socket:")],
                                 [])
            with self.subTest("the music file, read only, the audio's pipe and the log's"):
                self.assertEqual(sorted(held), [0, 1, 2], f"descriptors {held}")
                self.assertEqual(held[0], music)
                self.assertEqual(mode, os.O_RDONLY, "the music file not opened read only")
                self.assertTrue(held[1].startswith("pipe:"), f"the audio goes to {held[1]}")
                self.assertTrue(held[2].startswith("pipe:"), f"the log goes to {held[2]}")
            with self.subTest("an empty environment"):
                self.assertEqual(environment, b"")
            with self.subTest("a session of its own"):
                self.assertEqual(sessions[0], decoder, "not the leader of a session")
                self.assertNotEqual(*sessions, "in the player's session")


if __name__ == "__main__":
    main()
