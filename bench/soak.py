#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""make soak: Ticora left running, as its users leave it for days.

Two runs, each on a headless desktop of its own, side by side:
- an hour (--minutes) of the real program: an alert with music every --period seconds, the
  window put away in the tray before each and brought back after it. Memory, descriptors,
  threads and CPU at the start, after the first alert and at the end; every alert missed,
  doubled, off its second, silent or not silenced; every clock second skipped or doubled, as
  the clock line tells the accessibility bus.
- a simulated week (--days) with the program's clocks sped up --rate times by libfaketime:
  idle days, armed and not, and a reminder some hours ahead on every other day. The clock
  line must show every second of the week once, and each reminder fire once. Beside it a plain
  loop sleeps to each second of the same clock (tests/harness/helpers/sleeper.py): the seconds
  it wakes too late to see are what the machine's own delays cost at that speed.

    PYTHONPATH=tests bench/soak.py --binary build-bench/ticora --out bench/SOAK.md \
        [--minutes 60] [--days 7]
"""
import argparse
import datetime
import json
import os
import subprocess
import sys
import threading
import time
import traceback

import psutil

from harness.a11y import NameChanges
from harness.clock import fast_clock_env
from harness.helpers.client import helper_argv
from harness.media import make_tone_mp3
from harness.processes import wait_for
from harness.program import ALERT_TITLE, CLOCK_PREFIX, DISARMED, Program
from harness.desktops import Openbox
from harness.usage import rss_kib
from common import log, mib

SLICE = 0.05
PLAYING = 0.8  # share of slices above silence while music is heard
CLOCK_FORMAT = "%Y-%m-%d %H:%M:%S"


def figures(pid):
    process = psutil.Process(pid)
    cpu = process.cpu_times()
    # The music's players, each reaped once its alert is over, count with the program.
    return {"rss_kib": rss_kib(pid), "fds": process.num_fds(), "threads": process.num_threads(),
            "cpu_s": cpu.user + cpu.system + cpu.children_user + cpu.children_system}


class ClockLine:
    """The clock line as the program tells the accessibility bus: every change counted as it
    is announced, and the line read now and then, each read paired with the count of changes
    up to it. Between two reads the clock line must have changed once per second passed."""

    def __init__(self, session, pid):
        self.changes = NameChanges(session, pid, CLOCK_PREFIX)
        self.reads = []

    def read(self):
        """The second the clock line shows now."""
        name, count = self.changes.read()
        shown = datetime.datetime.strptime(name[len(CLOCK_PREFIX):], CLOCK_FORMAT)
        self.reads.append((shown, count))
        return shown

    def faults(self):
        """(seconds passed, changes, seconds unshown, changes beyond one a second) from the
        first read to the last."""
        unshown = extra = 0
        for (a, count_a), (b, count_b) in zip(self.reads, self.reads[1:]):
            passed, changed = (b - a).total_seconds(), count_b - count_a
            unshown += max(0, passed - changed)
            extra += max(0, changed - passed)
        (first, first_count), (last, last_count) = self.reads[0], self.reads[-1]
        return ((last - first).total_seconds(), last_count - first_count, unshown, extra)

    def close(self):
        self.changes.close()


# ---- an hour of alerts ----------------------------------------------------------------------

def hour_run(binary, minutes, period, result):
    with Openbox(audio="pulseaudio") as s:
        music = make_tone_mp3(os.path.join(s.home, "闹钟.mp3"), seconds=30)
        app = Program(s, binary=binary)
        clock = ClockLine(s, app.pid)
        wait_for(lambda: s.tray_icon(app.pid), timeout=15, what="the tray icon")
        clock.read()
        result["start"] = figures(app.pid)
        faults = result["faults"] = []
        alerts = 0
        began = time.monotonic()
        while time.monotonic() - began < minutes * 60:
            cycle = time.monotonic()
            alerts += 1
            try:
                one_alert(s, app, music, alerts, faults)
            except AssertionError as error:
                faults.append(f"alert {alerts}: {error}")
                log(f"alert {alerts}: {error}")
                for box in app.windows(ALERT_TITLE):
                    app.press_ok(box)
            clock.read()
            if alerts % 10 == 0:
                log(f"hour run: {alerts} alerts, {len(faults)} faults, "
                    f"RSS {rss_kib(app.pid)} KiB")
            wait_for(lambda: time.monotonic() >= cycle + period, timeout=period + 5,
                     interval=0.1, what="the next round")
            # Read where the end is read, once the round is over: just after a box is closed,
            # the player's streams and threads are still changing.
            if alerts == 1:
                result["after_first"] = figures(app.pid)
        result["end"] = figures(app.pid)
        result["alerts"] = alerts
        result["minutes"] = (time.monotonic() - began) / 60
        clock.read()
        result["clock"] = clock.faults()
        result["reads"] = len(clock.reads)
        clock.close()
        app.end()


def one_alert(s, app, music, number, faults):
    if s.is_hidden(app.window):
        s.click_tray(app.pid)
        wait_for(lambda: s.is_shown(app.window), timeout=10, what="the window back")
    text = f"第 {number} 次提醒"
    due = app.arm(text, music, lead=6)
    s.click_tray(app.pid)
    wait_for(lambda: s.is_hidden(app.window), timeout=10, what="the window put away")
    recording = s.sound.record()
    try:
        alert = app.await_alert(due, text)
        heard_from = recording.offset(alert.seen) + 0.3
        if recording.audible_fraction(heard_from, heard_from + 1.0, SLICE) < PLAYING:
            faults.append(f"alert {number}: no music")
        if len(app.windows(ALERT_TITLE)) != 1:
            faults.append(f"alert {number}: {len(app.windows(ALERT_TITLE))} boxes")
        closed = recording.offset(app.press_ok(alert.window)) + 0.5
        if recording.audible_fraction(closed, closed + 1.0, SLICE) > 0:
            faults.append(f"alert {number}: music after OK")
        app.assert_buttons(DISARMED)
    finally:
        recording.stop()


# ---- a week, sped up ------------------------------------------------------------------------

def patiently(action, what):
    """Does what a user does through the accessibility bus, again while the bus, flooded by
    the sped-up clock line, does not answer in time."""
    def done():
        try:
            action()
        except (LookupError, AssertionError):  # not found, or found with no place on screen
            return False
        return True
    wait_for(done, timeout=60, interval=0.5, what=what)


def week_run(binary, days, rate, result):
    with Openbox() as s:
        app = Program(s, binary=binary, extra_env=fast_clock_env(rate))
        ticker = s.processes.start(helper_argv("sleeper.py", "count"),
                                   "ticker", dict(s.env, **fast_clock_env(rate)), s.log_dir,
                                   stdout=subprocess.PIPE)
        clock = ClockLine(s, app.pid)
        first = clock.read()
        result["start"] = figures(app.pid)
        fired = result["fired"] = []
        missing = result["missing"] = []
        week_end = first + datetime.timedelta(days=days)
        day = 0
        while (now := clock.read()) < week_end - datetime.timedelta(days=1, hours=2):
            day += 1
            if day % 2:
                # A reminder some hours ahead, at an odd second: the alarm takes a time of
                # day, so it is due at the next one.
                due = now + datetime.timedelta(hours=1 + day, minutes=7 * day,
                                               seconds=13 * day)
                due = due.replace(microsecond=0)
                text = f"第 {day} 天的提醒"
                for box, value in (("提示时间：时", due.hour), ("提示时间：分", due.minute),
                                   ("提示时间：秒", due.second), ("提示内容", text)):
                    patiently(lambda: app.set_text(box, str(value)), f"to fill in {box}")
                patiently(lambda: app.click("确定", "push button"), "to press 确定")
                box = wait_for(lambda: app.windows(ALERT_TITLE),
                               timeout=(due - now).total_seconds() / rate + 60, interval=0.02,
                               what=f"the reminder of day {day}")
                fired.append((text, due, clock.read()))
                s.activate(box[0])
                s.key("Return")
                wait_for(lambda: not app.windows(ALERT_TITLE), what="the box to close")
                patiently(lambda: app.assert_buttons(DISARMED), "the reminder disarmed")
            else:
                # A day idle and disarmed.
                until = now + datetime.timedelta(days=1)
                wait_for(lambda: clock.read() >= until,
                         timeout=86400 / rate + 60, interval=0.5, what=f"idle day {day}")
        wait_for(lambda: clock.read() >= week_end, timeout=2 * 86400 / rate + 60,
                 interval=0.5, what="the end of the week")
        result["end"] = figures(app.pid)
        result["clock"] = clock.faults()
        result["reads"] = len(clock.reads)
        clock.close()
        s.processes.stop(ticker)
        result["ticker"] = json.loads(ticker.stdout.read())
        ticker.stdout.close()
        app.end()
        for text, due, at in fired:
            # The box is seen, and the line read, within a real second of its second.
            if not 0 <= (at - due).total_seconds() <= rate:
                missing.append(f"{text}: due {due}, the clock line read {at} once the box "
                               "showed")


# ---- the report -----------------------------------------------------------------------------

def report(args, hour, week):
    lines = ["# Soak: Ticora left running", "",
             f"{datetime.date.today()}, {os.cpu_count()} cores; `make soak` "
             f"(bench/soak.py --runs {args.runs} --minutes {args.minutes} --period "
             f"{args.period} --days {args.days} --rate {args.rate}).", ""]
    if not hour:
        pass
    elif "error" in hour:
        lines += ["## An hour of alerts", "", "Did not finish:", "", "```", hour["error"], "```", ""]
    else:
        start, first, end = hour["start"], hour["after_first"], hour["end"]
        grown = end["rss_kib"] - first["rss_kib"]
        passed, changes, unshown, extra = hour["clock"]
        ok = (grown < 1024 and end["fds"] == first["fds"] and end["threads"] == first["threads"]
              and not hour["faults"] and not unshown and not extra)
        lines += [
            "## An hour of alerts", "",
            f"{hour['alerts']} alerts in {hour['minutes']:.0f} minutes, one every "
            f"{args.period} s, with music, the window in the tray before each and back after "
            "it. Openbox with trayer, PulseAudio on a null sink; figures by psutil, each read "
            "once the round's player is gone (its CPU time counted with the program's), the "
            "clock line from the accessibility bus.", "",
            "| | start | after the first alert | end | target |",
            "|---|---|---|---|---|",
            f"| resident memory | {mib(start['rss_kib'])} | {mib(first['rss_kib'])} | "
            f"{mib(end['rss_kib'])} | grows < 1 MiB after the first alert: "
            f"{'met' if grown < 1024 else 'missed'} ({grown:+d} KiB) |",
            f"| open descriptors | {start['fds']} | {first['fds']} | {end['fds']} | "
            f"as after the first alert: {'met' if end['fds'] == first['fds'] else 'missed'} |",
            f"| threads | {start['threads']} | {first['threads']} | {end['threads']} | "
            f"as after the first alert: "
            f"{'met' if end['threads'] == first['threads'] else 'missed'} |",
            f"| CPU time | {start['cpu_s']:.2f} s | {first['cpu_s']:.2f} s | "
            f"{end['cpu_s']:.2f} s | |", "",
            f"Alerts missed, doubled, off their second, silent or not silenced: "
            f"{len(hour['faults'])}.",
            *[f"- {fault}" for fault in hour["faults"]],
            f"Clock line: {changes} changes over {passed:.0f} s; seconds unshown: "
            f"{unshown:.0f}; changes beyond one a second: {extra:.0f}.", "",
            f"Verdict: {'all targets met' if ok else 'targets missed'}.", ""]
    if not week:
        pass
    elif "error" in week:
        lines += ["## A simulated week", "", "Did not finish:", "", "```", week["error"], "```"]
    else:
        passed, changes, unshown, extra = week["clock"]
        lines += [
            "## A simulated week", "",
            f"{args.days} days of the program's clock, sped up {args.rate:g} times (its timers "
            "too), idle, armed and not: on every other day a reminder some hours ahead. The "
            "clock line is counted from the accessibility bus as the program announces each "
            "change, and read now and then to pair the count with the seconds passed.", "",
            f"- Clock line: {changes} changes over {passed:.0f} s of its clock; seconds "
            f"unshown: {unshown:.0f}; changes beyond one a second: {extra:.0f} "
            f"(read {week['reads']} times).",
            f"- A plain loop beside it, sleeping to each second of the same clock: "
            f"{week['ticker']['seen']} seconds seen, {week['ticker']['unseen']} woken too late "
            "to see.",
            f"- Reminders: {len(week['fired'])} fired, each once; shown more than a real "
            f"second after their due second: {len(week['missing'])}.",
            *[f"  - {m}" for m in week["missing"]],
            f"- Resident memory {mib(week['start']['rss_kib'])} at the start, "
            f"{mib(week['end']['rss_kib'])} at the end; descriptors {week['start']['fds']} → "
            f"{week['end']['fds']}; threads {week['start']['threads']} → "
            f"{week['end']['threads']}.", ""]
    return "\n".join(lines) + "\n"


def guarded(run, result, *args):
    try:
        run(*args, result)
    except Exception:  # the report says what stopped it
        result["error"] = traceback.format_exc()
        log(result["error"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--period", type=float, default=20)
    parser.add_argument("--days", type=int, default=7)
    # Seven days at 168 times take the hour's time.
    parser.add_argument("--rate", type=float, default=168)
    parser.add_argument("--runs", default="hour,week", help="which of hour,week to run")
    args = parser.parse_args()
    os.environ.setdefault("TZ", "UTC")
    time.tzset()
    hour, week = {}, {}
    runs = []
    if "hour" in args.runs:
        runs.append(threading.Thread(target=guarded, args=(hour_run, hour, args.binary,
                                                           args.minutes, args.period)))
    if "week" in args.runs:
        runs.append(threading.Thread(target=guarded, args=(week_run, week, args.binary,
                                                           args.days, args.rate)))
    for run in runs:
        run.start()
    for run in runs:
        run.join()
    text = report(args, hour, week)
    with open(args.out, "w") as f:
        f.write(text)
    print(text)
    return 0 if "error" not in hour and "error" not in week else 1


if __name__ == "__main__":
    sys.exit(main())
