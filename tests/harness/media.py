# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Sound files for tests. Each is written in its format whatever its name says, so that a file
can also be misnamed on purpose."""
import subprocess

RATE = 44100


def _tone(path, file_type, seconds, frequency, channels, volume):
    """A sine tone at full level from its first cycle on, so that its start is audible."""
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", str(channels), "-t", file_type, path,
                    "synth", str(seconds), "sine", str(frequency), "vol", str(volume)],
                   check=True, capture_output=True, timeout=60, start_new_session=True)
    return path


def make_tone_mp3(path, seconds=1.5, frequency=440, channels=1, volume=1.0):
    return _tone(path, "mp3", seconds, frequency, channels, volume)


def make_tone_wav(path, seconds=1.5, frequency=440, channels=1, volume=1.0):
    return _tone(path, "wav", seconds, frequency, channels, volume)
