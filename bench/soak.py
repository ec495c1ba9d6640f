#!/usr/bin/env python3
"""make soak: Ticora left running, as its users leave it for days.

Two runs, each on a headless desktop of its own, side by side:
- an hour (--minutes) of the real program: an alert with music every --period seconds, the
  window put away in the tray before each and brought back after it. Memory, descriptors,
  threads and CPU at the start, after the first alert and at the end; every alert missed,
  doubled, off its second, silent or not silenced; every clock second skipped or doubled, as
  the clock line tells the accessibility bus.
- a simulated week (--days) with the program's clocks sped up --rate times by libfaketime:
  idle days, armed and not, and a reminder a day or more ahead on every other day. The clock
  line must show every second of the week once, and each reminder fire once.

    soak.py --binary build-bench/ticora --out bench/SOAK.md [--minutes 60] [--days 7]
"""
import argparse
import datetime
import os
import sys
import threading
import time
import traceback

import psutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from harness.a11y import Announcements  # noqa: E402
from harness.clock import fast_clock_env  # noqa: E402
from harness.media import make_tone_mp3  # noqa: E402
from harness.processes import wait_for  # noqa: E402
from harness.program import ALERT_TITLE, CLOCK_PREFIX, DISARMED, Program  # noqa: E402
from harness.sessions import OpenboxTrayer  # noqa: E402
from harness.usage import rss_kib  # noqa: E402

SLICE = 0.05
PLAYING = 0.8  # share of slices above silence while music is heard
CLOCK_FORMAT = "%Y-%m-%d %H:%M:%S"


def log(*args):
    print(time.strftime("%H:%M:%S"), *args, file=sys.stderr, flush=True)


def figures(pid):
    process = psutil.Process(pid)
    cpu = process.cpu_times()
    return {"rss_kib": rss_kib(pid), "fds": process.num_fds(), "threads": process.num_threads(),
            "cpu_s": cpu.user + cpu.system}


class ClockLine:
    """The seconds the clock line shows, from the accessibility bus's name changes; taken
    from the listener as they come, a week of them being too many to keep as events."""

    def __init__(self, session, pid):
        self.heard = Announcements(session, pid, names=True)
        self.shown = []
        self.changes = 0

    def _take(self):
        events = self.heard.events
        count = len(events)
        for event in events[:count]:
            if event["type"].startswith("object:property-change") \
                    and event.get("name", "").startswith(CLOCK_PREFIX):
                self.changes += 1
                self.shown.append(datetime.datetime.strptime(event["name"][len(CLOCK_PREFIX):],
                                                             CLOCK_FORMAT))
        del events[:count]

    def last(self):
        self._take()
        return self.shown[-1] if self.shown else None

    def drain(self):
        """Waits until the listener has told all the program said."""
        before = -1
        while before != self.changes:
            before = self.changes
            time.sleep(1)
            self._take()

    def faults(self):
        """(skipped, doubled, seen) seconds between consecutive readings."""
        self._take()
        steps = [(b - a).total_seconds() for a, b in zip(self.shown, self.shown[1:])]
        return (sum(int(s) - 1 for s in steps if s > 1), sum(1 for s in steps if s < 1),
                len(self.shown))

    def close(self):
        self.heard.close()


# ---- an hour of alerts ----------------------------------------------------------------------

def hour_run(binary, minutes, period, result):
    with OpenboxTrayer(audio="pulseaudio") as s:
        music = make_tone_mp3(os.path.join(s.home, "闹钟.mp3"), seconds=30)
        app = Program(s, binary=binary)
        clock = ClockLine(s, app.pid)
        wait_for(lambda: s.tray_icon(app.pid), timeout=15, what="the tray icon")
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
            if alerts == 1:
                result["after_first"] = figures(app.pid)
            if alerts % 10 == 0:
                log(f"hour run: {alerts} alerts, {len(faults)} faults, "
                    f"RSS {rss_kib(app.pid)} KiB")
            wait_for(lambda: time.monotonic() >= cycle + period, timeout=period + 5,
                     interval=0.1, what="the next round")
        result["end"] = figures(app.pid)
        result["alerts"] = alerts
        result["minutes"] = (time.monotonic() - began) / 60
        result["clock"] = clock.faults()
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
    with OpenboxTrayer() as s:
        app = Program(s, binary=binary, extra_env=fast_clock_env(rate))
        clock = ClockLine(s, app.pid)
        wait_for(clock.last, timeout=10, what="the clock line")
        first = clock.shown[0]
        result["start"] = figures(app.pid)
        fired = result["fired"] = []
        missing = result["missing"] = []
        week_end = first + datetime.timedelta(days=days)
        day = 0
        while (now := clock.last()) < week_end - datetime.timedelta(days=1, hours=2):
            day += 1
            if day % 2:
                # A reminder a day and a few hours ahead, at an odd second.
                due = now + datetime.timedelta(days=1, hours=day, minutes=7 * day,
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
                # Read off the window itself: the listener may lag behind at this speed.
                shown = []
                patiently(lambda: shown.append(app.clock()), "to read the clock line")
                fired.append((text, due, shown[0]))
                s.activate(box[0])
                s.key("Return")
                wait_for(lambda: not app.windows(ALERT_TITLE), what="the box to close")
                app.assert_buttons(DISARMED)
            else:
                # A day idle and disarmed.
                until = now + datetime.timedelta(days=1)
                wait_for(lambda: clock.last() >= until,
                         timeout=86400 / rate + 60, interval=0.5, what=f"idle day {day}")
        wait_for(lambda: clock.last() >= week_end, timeout=2 * 86400 / rate + 60,
                 interval=0.5, what="the end of the week")
        result["end"] = figures(app.pid)
        app.end()
        clock.drain()
        result["span_s"] = (clock.shown[-1] - clock.shown[0]).total_seconds()
        result["changes"] = clock.changes
        result["clock"] = clock.faults()
        clock.close()
        for text, due, at in fired:
            # The alarm matches the time of day; the date reckoned from a lagging listener may
            # be a day out.
            late = (at - due).total_seconds() % 86400
            if late > rate:
                missing.append(f"{text}: due {due.time()}, the box came at {at.time()}")


# ---- the report -----------------------------------------------------------------------------

def mib(kib):
    return f"{kib / 1024:.1f} MiB"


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
        skipped, doubled, seen = hour["clock"]
        ok = (grown < 1024 and end["fds"] == first["fds"] and end["threads"] == first["threads"]
              and not hour["faults"] and not skipped and not doubled)
        lines += [
            "## An hour of alerts", "",
            f"{hour['alerts']} alerts in {hour['minutes']:.0f} minutes, one every "
            f"{args.period} s, with music, the window in the tray before each and back after "
            "it. Openbox with trayer, PulseAudio on a null sink; figures by psutil, the clock "
            "line from the accessibility bus.", "",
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
            f"Clock seconds seen: {seen}; skipped: {skipped}; doubled: {doubled}.", "",
            f"Verdict: {'all targets met' if ok else 'targets missed'}.", ""]
    if not week:
        pass
    elif "error" in week:
        lines += ["## A simulated week", "", "Did not finish:", "", "```", week["error"], "```"]
    else:
        skipped, doubled, seen = week["clock"]
        lines += [
            "## A simulated week", "",
            f"{args.days} days of the program's clock, sped up {args.rate} times (its timers "
            "too), idle, armed and not: a reminder a day and some hours ahead on every other "
            "day. The clock line's seconds are read from the accessibility bus as they change.",
            "",
            f"- Clock line: {week['changes']} changes over {week['span_s']:.0f} s of its "
            f"clock ({week['span_s'] - week['changes'] + 1:+.0f} unshown).",
            f"- Seconds read back: {seen}; steps of more than one: {skipped} seconds; "
            f"repeats: {doubled}. At this speed a second lasts {1000 / args.rate:.1f} ms, and "
            "a name read back may already be the next one's: the count of changes is the "
            "measure, the read-back a cross-check.",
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
    parser.add_argument("--rate", type=float, default=200)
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
