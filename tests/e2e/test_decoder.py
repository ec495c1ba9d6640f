#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The music's decoder, ticora-decoder, run on its own as the player runs it: the music file on
its standard input, raw audio out on its standard output, its log on its standard error, and
nothing else, not even an environment.

Each kind of file a user may pick comes out as a header (magic, rate, channels) and the file's
frames, as many times over as asked, the same samples each round; MP3 of every MPEG version
and bit rate mode, a cover picture of a megabyte in the tag, a clip shorter than a second, a
ten-minute file, and WAV, FLAC and Ogg Vorbis under an .mp3 name. A file that is no music, or
empty, ends it with status 2 and a line in its log."""
import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest

import numpy as np

from harness.processes import Processes

DECODER = os.path.join(os.path.dirname(os.environ["TICORA_BINARY"]), "ticora-decoder")
MAGIC = b"TCD1"
HEADER = struct.Struct("=4sII")  # magic, sample rate, channel count, in the machine's order
CANNOT_DECODE = 2
TONE = 440.0
MP3_FRAME = 1152  # the most frames one MPEG audio frame holds
# Frames an MP3 may differ by in each round: its encoder's delay and padding, where its decoder
# does not take them off.
MP3_SLACK = 2 * MP3_FRAME
# How far one round's sample may lie from the same sample of the round before: the MP3
# decoder's filters come back from a seek to the start rounded a last bit differently.
SAME_WITHIN = 1e-5
AUDIBLE_RMS = 0.05  # the tones are made at half scale: an RMS of about 0.35
DECODE_TIMEOUT = 60.0
PICTURE_BYTES = 1 << 20


def make(argv):
    subprocess.run(argv, check=True, capture_output=True, timeout=120, start_new_session=True)


def synth(path, file_type, rate, channels, seconds):
    """A TONE at half scale, written as file_type whatever the name says."""
    make(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", "-t", file_type, path,
          "synth", str(seconds), "sine", str(TONE), "vol", "0.5"])
    return path


def lame(folder, name, rate, channels, seconds, *options):
    """An MP3 encoded by lame from a WAV tone."""
    source = synth(os.path.join(folder, name + ".wav"), "wav", rate, channels, seconds)
    path = os.path.join(folder, name + ".mp3")
    make(["lame", "--quiet", *options, source, path])
    os.remove(source)
    return path


def id3v2_picture_tag(picture):
    """An ID3v2.3 tag holding one front-cover picture (an APIC frame) of those bytes."""
    body = b"\x00" + b"image/png\x00" + b"\x03" + b"\x00" + picture
    frame = b"APIC" + struct.pack(">I", len(body)) + b"\x00\x00" + body
    size = bytes((len(frame) >> shift) & 0x7F for shift in (21, 14, 7, 0))
    return b"ID3\x03\x00\x00" + size + frame


def soxi(path, option):
    return int(subprocess.run(["soxi", option, path], check=True, capture_output=True,
                              text=True, timeout=30, start_new_session=True).stdout)


class Decoded:
    """What one run of the decoder gave: its status, header, samples (frames x channels) and
    log."""

    def __init__(self, status, out, log):
        self.status, self.out, self.log = status, out, log
        self.magic = self.rate = self.channels = None
        if len(out) >= HEADER.size:
            self.magic, self.rate, self.channels = HEADER.unpack_from(out)

    def parse(self, test):
        """Checks the header and the whole frames behind it, and returns the samples."""
        test.assertGreaterEqual(len(self.out), HEADER.size, "no header")
        test.assertEqual(self.magic, MAGIC, "the header's magic")
        test.assertGreater(self.channels, 0, "no channels")
        frame_bytes = 4 * self.channels
        body = len(self.out) - HEADER.size
        test.assertEqual(body % frame_bytes, 0,
                         f"{body} bytes of audio are not whole frames of {self.channels}")
        return np.frombuffer(self.out, np.float32, offset=HEADER.size).reshape(-1, self.channels)


class DecoderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="ticora-decoder-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.processes = Processes()
        cls.addClassCleanup(cls.processes.stop_all)
        cls.music = cls.make_music()

    @classmethod
    def make_music(cls):
        """(what, path, rate, channels, frames of one round, frames it may be off by)."""
        folder = cls.folder
        rows = [
            ("MP3 at 128 kbit/s", lame(folder, "cbr", 44100, 2, 3, "--cbr", "-b", "128"),
             44100, 2, 3 * 44100, MP3_SLACK),
            ("MP3 of variable bit rate", lame(folder, "vbr", 44100, 2, 3, "-V", "4"),
             44100, 2, 3 * 44100, MP3_SLACK),
            ("mono MP3 at 8 kHz (MPEG 2.5)", lame(folder, "mpeg25", 8000, 1, 3, "-b", "16"),
             8000, 1, 3 * 8000, MP3_SLACK),
            ("MP3 at 22.05 kHz (MPEG 2)", lame(folder, "mpeg2", 22050, 2, 3, "-b", "64"),
             22050, 2, 3 * 22050, MP3_SLACK),
            ("MP3 at 48 kHz", lame(folder, "48k", 48000, 2, 3, "-b", "128"),
             48000, 2, 3 * 48000, MP3_SLACK),
            ("a 0.2 s MP3", lame(folder, "short", 44100, 1, 0.2, "-b", "128"),
             44100, 1, 8820, MP3_SLACK),
            ("a 10-minute MP3", lame(folder, "long", 8000, 1, 600, "-b", "8"),
             8000, 1, 600 * 8000, MP3_SLACK),
        ]
        # A picture whose bytes hold frame syncs aplenty: only the tag's size tells it apart.
        picture = b"\x89PNG\r\n\x1a\n" + random.Random(7).randbytes(PICTURE_BYTES - 8)
        covered = os.path.join(folder, "cover.mp3")
        with open(rows[0][1], "rb") as plain, open(covered, "wb") as f:
            f.write(id3v2_picture_tag(picture) + plain.read())
        rows.append(("MP3 with a 1 MiB cover picture in its ID3v2 tag", covered,
                     *rows[0][2:]))
        for what, file_type in (("WAV", "wav"), ("FLAC", "flac"), ("Ogg Vorbis", "vorbis")):
            path = synth(os.path.join(folder, f"{file_type}.mp3"), file_type, 44100, 2, 2)
            rows.append((f"{what} named .mp3", path, 44100, 2, soxi(path, "-s"), 0))
        for what, path, rate, channels, _frames, _slack in rows:
            # What the encoder made of it, lest a test of the decoder fail for the encoder.
            if (soxi(path, "-r"), soxi(path, "-c")) != (rate, channels):
                raise RuntimeError(f"{what} came out at {soxi(path, '-r')} Hz, "
                                   f"{soxi(path, '-c')} channels")
        return rows

    def decode(self, path, loops, timeout=DECODE_TIMEOUT):
        """Runs the decoder on the file as the player does, to its end."""
        with open(path, "rb") as music:
            proc = self.processes.start([DECODER, str(loops)], "decoder", {}, self.folder,
                                        stdin=music, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, close_fds=True)
        try:
            out, log = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail(f"the decoder did not end within {timeout} s")
        finally:
            self.processes.stop(proc)
        return Decoded(proc.returncode, out, log)

    def assert_tone(self, frames, rate):
        """Every channel holds the tone, loud, at its pitch: the rate and the interleaving are
        right."""
        head = frames[:rate]
        rms = np.sqrt((head.astype(np.float64) ** 2).mean(axis=0))
        self.assertTrue((rms > AUDIBLE_RMS).all(), f"silent: RMS {rms} per channel")
        for channel in range(frames.shape[1]):
            spectrum = np.abs(np.fft.rfft(head[:, channel]))
            pitch = np.argmax(spectrum) * rate / len(head)
            # Within a bin of the transform, 5 Hz for the shortest clip.
            self.assertLessEqual(abs(pitch - TONE), max(2.0, rate / len(head)),
                                 f"channel {channel} holds {pitch:.1f} Hz, not {TONE} Hz")

    def test_each_kind_of_music_plays_twice_over(self):
        for what, path, rate, channels, frames, slack in self.music:
            with self.subTest(what):
                decoded = self.decode(path, 2)
                self.assertEqual(decoded.status, 0, f"the log: {decoded.log!r}")
                self.assertEqual(decoded.log, b"", "it wrote to its log")
                audio = decoded.parse(self)
                self.assertEqual((decoded.rate, decoded.channels), (rate, channels))
                self.assertEqual(len(audio) % 2, 0, f"{len(audio)} frames are not two rounds")
                first, second = audio[:len(audio) // 2], audio[len(audio) // 2:]
                self.assertLessEqual(abs(len(first) - frames), slack,
                                     f"a round of {len(first)} frames, not {frames}")
                differ = np.flatnonzero((np.abs(first - second) > SAME_WITHIN).any(axis=1))
                self.assertEqual(len(differ), 0,
                                 f"the second round differs from the first in {len(differ)} "
                                 f"frames, from frame {differ[:1]} on")
                self.assert_tone(first, rate)

    def test_loops(self):
        path = self.music[0][1]
        once = self.decode(path, 1)
        self.assertEqual(once.status, 0, f"the log: {once.log!r}")
        one_round = once.parse(self)
        self.assertGreater(len(one_round), 0, "no audio")
        # At least once, whatever it is asked.
        for loops, rounds in ((0, 1), (3, 3)):
            with self.subTest(loops=loops):
                decoded = self.decode(path, loops)
                self.assertEqual(decoded.status, 0, f"the log: {decoded.log!r}")
                self.assertEqual(decoded.log, b"", "it wrote to its log")
                self.assertEqual(decoded.out[:HEADER.size], once.out[:HEADER.size])
                audio = decoded.parse(self)
                self.assertEqual(len(audio), rounds * len(one_round))
                self.assertTrue(np.allclose(audio, np.tile(one_round, (rounds, 1)), rtol=0,
                                            atol=SAME_WITHIN),
                                f"{rounds} rounds are not the one round {rounds} times over")

    def test_for_ever_until_its_reader_goes(self):
        path = self.music[5][1]  # the 0.2 s clip: many rounds in few bytes
        once = self.decode(path, 1)
        self.assertEqual(once.status, 0, f"the log: {once.log!r}")
        round_bytes = len(once.out) - HEADER.size
        wanted = HEADER.size + 20 * round_bytes
        with open(path, "rb") as music:
            proc = self.processes.start([DECODER, "-1"], "decoder", {}, self.folder,
                                        stdin=music, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, close_fds=True)
        self.addCleanup(self.processes.stop, proc)
        got = bytearray()
        while len(got) < wanted and (chunk := proc.stdout.read1(wanted - len(got))):
            got += chunk
        self.assertEqual(len(got), wanted, "it stopped before 20 rounds")
        self.assertEqual(bytes(got[:HEADER.size]), once.out[:HEADER.size])
        rounds = np.frombuffer(bytes(got[HEADER.size:]), "=f4")
        one_round = np.frombuffer(once.out[HEADER.size:], "=f4")
        self.assertTrue(np.allclose(rounds, np.tile(one_round, 20), rtol=0, atol=SAME_WITHIN),
                        "20 rounds are not the one round 20 times over")
        # Its reader gone, it ends by itself, however.
        proc.stdout.close()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("it went on with no one to read its audio")

    def test_a_file_that_is_not_music(self):
        text = os.path.join(self.folder, "说明.mp3")
        with open(text, "w") as f:
            f.write("这不是音乐。\n" * 200)
        empty = os.path.join(self.folder, "empty.mp3")
        open(empty, "w").close()
        for what, path in (("a text file", text), ("an empty file", empty)):
            with self.subTest(what):
                decoded = self.decode(path, 2)
                self.assertEqual(decoded.status, CANNOT_DECODE, f"the log: {decoded.log!r}")
                lines = decoded.log.decode(errors="replace").splitlines()
                self.assertTrue(lines, "nothing in its log")
                self.assertTrue(all(line.startswith("ticora-decoder:") for line in lines),
                                f"the log: {lines}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
