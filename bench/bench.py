#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Ticora's benchmark: start-up, memory, idle cost and alert timing, side by side with
GNOME Clocks and Alarm Clock, on the same headless desktop the end-to-end tests use.

Everything is measured from outside the programs (measure.py), with the end-to-end tests'
harness: window maps and pixel changes through the X server, sound through the null sink's
monitor, CPU time, context switches and memory through /proc. report.py writes the results.

    PYTHONPATH=tests bench/bench.py --binary build-bench/ticora [--quick] [--out RESULTS.md]
"""
import argparse
import datetime
import os
import sys
import time

import measure
import report
from common import log
from harness.media import make_tone_mp3
from harness.desktops import Gnome, KdeWayland, Openbox
from harness.watchers import MapWatcher
from load import LoadSampler
from programs import CannotRun, contenders

FULL = dict(launches=10, idle_s=60, run_s=600, loop_s=20, over_work=15, slow_server=5)
QUICK = dict(launches=3, idle_s=15, run_s=60, loop_s=8, over_work=3, slow_server=2)
# The Wayland sessions the alerts over work are measured on besides openbox's X11 one, each
# with a native Wayland program typed into.
WAYLAND_DESKTOPS = ((Gnome, "pipewire"), (KdeWayland, "pulseaudio"))


def run(args):
    """Every measurement, on one desktop; returns what the report needs."""
    programs = contenders(args.binary)
    with Openbox(audio="pulseaudio") as session:
        # Due seconds are reckoned on the program's clock.
        os.environ["TZ"] = session.env["TZ"]
        time.tzset()
        maps = MapWatcher(session)
        try:
            results = measure_all(args, session, maps, programs)
        finally:
            maps.close()
    return (programs, *results, over_wayland_work(args, programs[0]))


def over_wayland_work(args, ticora):
    """The alerts over work on each Wayland desktop, by its name."""
    found = {}
    for desktop, sound in WAYLAND_DESKTOPS:
        with desktop(audio=sound) as session:
            music = make_tone_mp3(os.path.join(session.home, "bench tone.mp3"), seconds=2,
                                  channels=2, volume=0.5)
            maps = MapWatcher(session)
            try:
                log(f"Ticora alerts while the user types into a Wayland program on "
                    f"{session.name}")
                found[session.name] = measure.alerts_over_work(
                    session, maps, ticora, args.over_work, music, wayland=True)
            finally:
                maps.close()
    return found


def measure_all(args, session, maps, programs):
    ticora, peers = programs[0], programs[1:]
    # A two-second tone at half level from its first sample on, so that its start is audible.
    music = make_tone_mp3(os.path.join(session.home, "bench tone.mp3"), seconds=2, channels=2,
                          volume=0.5)
    log("start-up")
    startup = measure.startup(session, maps, programs, args.launches)
    memory = {}
    for peer in peers:
        log(peer.name, "memory and idle")
        memory[peer.name] = measure.peer_memory_and_idle(session, maps, peer, args.idle_s)
    log("Ticora memory and idle")
    memory[ticora.name] = measure.ticora_memory_and_idle(session, maps, ticora, args.idle_s,
                                                         music)
    log("Ticora alerts and clock line")
    alerts, clock, loop, wakeups = measure.alerts(session, maps, ticora, args.run_s,
                                                  args.loop_s, music)
    log("Ticora alerts while the user types elsewhere")
    over_work = measure.alerts_over_work(session, maps, ticora, args.over_work, music)
    log("Ticora alerts with a sound server slow to answer")
    slow_server = measure.music_after_slow_server(session, maps, ticora, args.slow_server, music)
    return startup, memory, alerts, clock, loop, wakeups, over_work, slow_server


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--quick", action="store_true", help="short runs, for development")
    parser.add_argument("--out", help="where to write the results (Markdown)")
    args = parser.parse_args()
    for key, value in (QUICK if args.quick else FULL).items():
        setattr(args, key, value)

    started = datetime.datetime.now().astimezone()
    load = LoadSampler()
    try:
        results = run(args)
    except CannotRun as error:
        sys.exit(f"The benchmark failed: {error}")
    finally:
        load_text = load.summary()
    table, notes, versions = report.report(args, *results)
    print(table)
    for note in notes:
        print(note)
    if args.out:
        report.write(args.out, args.quick, started, load_text, table, notes, versions)
        log("wrote", args.out)


if __name__ == "__main__":
    main()
