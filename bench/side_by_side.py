#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The alert's latency of this build beside an earlier revision's, on one openbox desktop: the
revision is built the way make bench builds Ticora (release, no tests), and the two take turns,
alert after alert for 30 s each, for a number of rounds, so that whatever else the machine does
weighs on both alike.

    PYTHONPATH=tests bench/side_by_side.py --binary build-bench/ticora --against REV [--rounds 3]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import measure
from common import log
from harness.desktops import Openbox
from harness.media import make_tone_mp3
from harness.watchers import MapWatcher
from programs import Contender

RUN_S = 30  # seconds of alerts, one after another, in each turn


def build_revision(revision, folder):
    """Ticora's binary as `revision` builds it, made in `folder` from the revision's tracked
    files alone."""
    commit = subprocess.run(["git", "rev-parse", "--verify", f"{revision}^{{commit}}"],
                            check=True, capture_output=True, text=True).stdout.strip()
    source = os.path.join(folder, commit[:12])
    if not os.path.isdir(source):
        os.makedirs(folder, exist_ok=True)
        partial = source + ".partial"
        subprocess.run(["rm", "-rf", partial], check=True)
        os.makedirs(partial)
        archive = subprocess.Popen(["git", "archive", commit], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", partial], stdin=archive.stdout, check=True)
        if archive.wait() != 0:
            raise SystemExit(f"git archive {commit} failed")
        os.rename(partial, source)
    build = os.path.join(source, "build-rel")
    subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", "2"], check=True)
    return os.path.join(build, "ticora")


def summary(name, box_ms, music_ms):
    box, music = sorted(box_ms), sorted(music_ms)
    line = (f"{name}: box mapped {len(box)} times, min / median / max "
            f"{box[0]:.1f} / {statistics.median(box):.1f} / {box[-1]:.1f} ms")
    if music:
        line += (f"; music min / median / max {music[0]:.0f} / "
                 f"{statistics.median(music):.0f} / {music[-1]:.0f} ms")
    return line


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="this build's ticora")
    parser.add_argument("--against", required=True, help="the revision to compare with")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", default="build-side", help="where the revision is built")
    args = parser.parse_args()
    builds = {
        "this build": os.path.abspath(args.binary),
        args.against: build_revision(args.against, os.path.abspath(args.work)),
    }
    contenders = {name: Contender("Ticora", [path], {"QT_QPA_PLATFORM": "xcb"})
                  for name, path in builds.items()}
    found = {name: ([], []) for name in builds}
    with Openbox(audio="pulseaudio") as session:
        # Due seconds are reckoned on the program's clock.
        os.environ["TZ"] = session.env["TZ"]
        time.tzset()
        music = make_tone_mp3(os.path.join(session.home, "bench tone.mp3"), seconds=2,
                              channels=2, volume=0.5)
        maps = MapWatcher(session)
        try:
            for turn in range(args.rounds):
                for name, ticora in contenders.items():
                    log(f"round {turn + 1} of {args.rounds}: {name}")
                    records, *_ = measure.alerts(session, maps, ticora, RUN_S, 1, music)
                    box_ms, music_ms = found[name]
                    box_ms += [(r["box"]["t"] - r["due"]) * 1000 for r in records if r["box"]]
                    music_ms += [r["sound"] * 1000 for r in records
                                 if r.get("sound") is not None]
        finally:
            maps.close()
    for name, (box_ms, music_ms) in found.items():
        if not box_ms:
            sys.exit(f"{name}: no box came")
        print(summary(name, box_ms, music_ms))


if __name__ == "__main__":
    main()
