# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Sound servers whose default sink is a null sink, and recordings of what that sink plays:
what a user of the session would hear.

start_sound_server(session, "pulseaudio" | "pipewire") sets the session's PULSE_SERVER: the
program's player is a PulseAudio client on both, served by pipewire-pulse on PipeWire.
"""
import itertools
import os
import socket
import subprocess
import threading
import time

import numpy as np

from .processes import wait_for

SINK = "ticora_null"
RATE = 44100
AUDIBLE = 0.01  # -40 dBFS: far above the null sink's digital silence, far below any tone
READY_TIMEOUT = 15.0

_recordings = itertools.count(1)  # names them apart within a home, across servers

# In place before wireplumber looks for sinks, so that it adds no fallback sink of its own, and
# found again by every restart.
PIPEWIRE_SINK_CONF = f"""\
context.properties = {{ default.clock.rate = {RATE} }}
context.objects = [
  {{ factory = adapter
    args = {{
      factory.name = support.null-audio-sink
      node.name = {SINK}
      media.class = Audio/Sink
      audio.rate = {RATE}
      audio.position = [ FL FR ]
      monitor.channel-volumes = true
    }}
  }}
]
"""


def start_sound_server(session, kind):
    """A running sound server of that kind for the session, SINK its default sink."""
    servers = {server.kind: server for server in (PulseAudio, PipeWire)}
    if kind not in servers:
        raise ValueError(f"no sound server {kind!r}: one of {sorted(servers)}")
    server = servers[kind](session)
    server.start()
    return server


class SoundServer:
    kind = None
    daemons = ()  # the names of its processes' logs

    def __init__(self, session):
        self.session = session
        self.procs = []
        self.recordings = []

    def start(self):
        try:
            self._launch()
            # Setting the default fails until the sink exists and, on PipeWire, until the
            # session manager, which links streams to sinks, keeps the defaults.
            wait_for(lambda: self._pactl("set-default-sink", SINK) is not None
                     and self._pactl("get-default-sink") == SINK,
                     timeout=READY_TIMEOUT, what=f"{self.kind} with {SINK} as default sink")
        except Exception as e:
            self.stop()
            raise RuntimeError(f"{self.kind} did not come up: {e}\n{self._logs()}") from e

    def stop(self):
        for recording in self.recordings:
            recording.stop()
        self.recordings = []
        while self.procs:
            self.session.processes.stop(self.procs.pop())

    def restart(self):
        """Ends the server, and any recording of it, and starts it again with the same sink
        and the same PULSE_SERVER."""
        self.stop()
        self.start()

    def record(self, latency_ms=20):
        """Records SINK's monitor from now on. Returns once the first sound data came in, so
        nothing played afterwards is missed. The sink hands sound over in steps of about
        latency_ms: small steps time sound closely, but pace the sink, and every stream
        playing on it, as finely."""
        recording = Recording(self.session, next(_recordings), latency_ms)
        self.recordings.append(recording)
        return recording

    def _start(self, argv, name):
        self.procs.append(self.session.processes.start(argv, name, self.session.env,
                                                       self.session.home))

    def _pactl(self, *args):
        """pactl's output, stripped, or None if it failed."""
        try:
            result = self.session.processes.run(["pactl", *args], self.session.env,
                                                timeout=5, check=False)
        except RuntimeError:  # overran: the server is not answering yet
            return None
        return result.stdout.strip() if result.returncode == 0 else None

    def _logs(self):
        return "".join(f"----- {name} -----\n{self.session.processes.log(name)}\n"
                       for name in self.daemons)


class PulseAudio(SoundServer):
    kind = "pulseaudio"
    daemons = ("pulseaudio",)

    def _launch(self):
        path = os.path.join(self.session.home, "pulse.sock")
        self.session.env["PULSE_SERVER"] = f"unix:{path}"
        self._start(["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                     "--disable-shm=true", "--log-target=stderr",
                     f"--load=module-null-sink sink_name={SINK} rate={RATE}",
                     f"--load=module-native-protocol-unix socket={path} auth-anonymous=1"],
                    "pulseaudio")


class PipeWire(SoundServer):
    """pipewire, wireplumber and pipewire-pulse, as a GNOME session on Debian 12 runs them, but
    started here rather than by a systemd user session."""
    kind = "pipewire"
    daemons = ("pipewire", "wireplumber", "pipewire-pulse")

    def _launch(self):
        env = self.session.env
        if not env.get("DBUS_SESSION_BUS_ADDRESS"):
            raise RuntimeError("wireplumber needs the session's D-Bus bus")
        conf_dir = os.path.join(env["XDG_CONFIG_HOME"], "pipewire", "pipewire.conf.d")
        os.makedirs(conf_dir, exist_ok=True)
        with open(os.path.join(conf_dir, f"{SINK}.conf"), "w") as f:
            f.write(PIPEWIRE_SINK_CONF)
        runtime = env["XDG_RUNTIME_DIR"]
        env["PULSE_SERVER"] = f"unix:{os.path.join(runtime, 'pulse', 'native')}"
        self._start(["pipewire"], "pipewire")
        # Both others end at once if they find no PipeWire to connect to.
        wait_for(lambda: _listening(os.path.join(runtime, "pipewire-0")),
                 timeout=READY_TIMEOUT, what="pipewire's socket")
        self._start(["wireplumber"], "wireplumber")
        self._start(["pipewire-pulse"], "pipewire-pulse")


def _listening(path):
    with socket.socket(socket.AF_UNIX) as s:
        try:
            s.connect(path)
        except OSError:  # absent, or a dead server's
            return False
    return True


class Recording:
    """SINK's monitor, mono 16-bit at RATE, in a file. Times are offsets in seconds from the
    first sample; `started` and `started_wall` are when it was played, by time.monotonic() and
    time.time(), to within the few milliseconds the sink takes to hand sound to its monitor.
    It ends with its sound server."""

    def __init__(self, session, number, latency_ms=20):
        self.session = session
        self.name = f"monitor-{number}"
        self.path = os.path.join(session.home, f"{self.name}.raw")
        self.started = self.started_wall = None
        self._bytes = 0
        self._out = open(self.path, "wb", buffering=0)
        self._proc = session.processes.start(
            ["parec", "-d", f"{SINK}.monitor", "--format=s16le", f"--rate={RATE}",
             "--channels=1", f"--latency-msec={latency_ms}"],
            self.name, session.env, session.home, stdout=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        wait_for(lambda: self.started is not None or self._reader_done(),
                 timeout=READY_TIMEOUT, what="the recorder's first sound data")
        if self.started is None:
            raise RuntimeError(f"the recorder ended at once: {self._log()}")

    def _read(self):
        fd = self._proc.stdout.fileno()
        while chunk := os.read(fd, 8192):
            now, now_wall = time.monotonic(), time.time()
            self._out.write(chunk)
            self._bytes += len(chunk)
            # A read returns only after its last sample was played, so the earliest it could
            # have been is the best estimate of when the first was.
            first = now - self._bytes // 2 / RATE
            if self.started is None or first < self.started:
                self.started, self.started_wall = first, now_wall - self._bytes // 2 / RATE
        self._out.close()

    def _reader_done(self):
        return not self._reader.is_alive()

    def _log(self):
        return self.session.processes.log(self.name)

    def stop(self):
        if self._proc.returncode is None:
            self.session.processes.stop(self._proc)
            self._reader.join()
            self._proc.stdout.close()

    def offset(self, monotonic_time):
        """The recording's offset of a time.monotonic() time."""
        return monotonic_time - self.started

    def samples(self, t_from=0.0, t_to=None):
        """What was recorded so far, -1..1; only what lies between offsets t_from and t_to if
        given."""
        start = max(0, round(t_from * RATE))
        end = self._bytes // 2 if t_to is None else min(self._bytes // 2, round(t_to * RATE))
        with open(self.path, "rb") as f:
            f.seek(start * 2)
            data = f.read(max(0, end - start) * 2)
        return np.frombuffer(data[:len(data) // 2 * 2], "<i2") / 32768.0

    def seconds(self):
        return self._bytes // 2 / RATE

    def levels(self, window_s=0.1):
        """RMS level, 0..1, of each whole window_s slice recorded so far."""
        return _levels(self.samples(), window_s)

    def first_sound(self, after_s=0.0, threshold=AUDIBLE, before_s=None):
        """Offset of the first sample louder than threshold at or after after_s (and before
        before_s, if given), or None."""
        start = max(0, round(after_s * RATE))
        loud = np.flatnonzero(np.abs(self.samples(start / RATE, before_s)) > threshold)
        return (start + loud[0]) / RATE if len(loud) else None

    def audible_fraction(self, t_from, t_to, window_s=0.05, threshold=AUDIBLE):
        """Share of the window_s slices between offsets t_from and t_to whose level is above
        threshold. Waits until that stretch is recorded: a stretch not recorded is not silent."""
        wait_for(lambda: self.seconds() >= t_to or self._reader_done(),
                 timeout=t_to - self.seconds() + READY_TIMEOUT,
                 what=f"{t_to:.2f} s of recording")
        if self.seconds() < t_to:
            raise RuntimeError(f"the recording ended at {self.seconds():.2f} s, before "
                               f"{t_to:.2f} s: did the sound server stop? {self._log()}")
        levels = _levels(self.samples(t_from, t_to), window_s)
        if not len(levels):
            raise ValueError(f"no {window_s} s slice between {t_from} s and {t_to} s")
        return float((levels > threshold).mean())


def _levels(samples, window_s):
    step = round(RATE * window_s)
    slices = samples[:len(samples) // step * step].reshape(-1, step)
    return np.sqrt((slices ** 2).mean(axis=1))
