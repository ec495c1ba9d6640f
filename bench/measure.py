# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The measurements: start-up, memory, idle cost, alert timing, the clock line and the music
loop, all from outside the programs. Their pauses are part of what is measured (a program
left alone this long, a box left open that long), so they are fixed on purpose."""
import json
import os
import subprocess
import time

import programs
from common import log
from harness.helpers.client import helper_argv
from harness.testcase import artifacts_dir
from harness.usage import (font_rss, largest_rss, measure_usage, memory_kib, processes,
                           rss_kib)
from harness.clock_line import ClockLineWatch
from harness.processes import wait_for
from harness.program import Program
from harness.slow_server import SlowServer
from harness.work import Editor

SETTLE_S = 5.0  # a program left alone this long before its memory is read
BOX_OPEN_S = 1.2  # how long each alert box stays open
# The plain sleeper beside the alert run wakes at the start of each slot this long.
WAKEUP_SLOT_S = 0.01
# Typing into another program around the due second: a key each KEY_GAP_S, from
# TYPING_AROUND_S before it to as long after.
KEY_GAP_S = 0.09
TYPING_AROUND_S = 1.5
TYPED = ("notes for the meeting\nand the plan " * 3)[:round(2 * TYPING_AROUND_S / KEY_GAP_S)]


def failure(session, maps, what):
    """An error that says what went wrong, with a screenshot and the windows shown lately."""
    shot = os.path.join(artifacts_dir(), "bench-failure.png")
    try:
        session.screenshot(shot)
    except Exception as error:  # the evidence must not hide the failure
        shot = f"none ({error})"
    windows = [(e["class"], e["title"]) for e in maps.since(time.time() - 30, "map")]
    return RuntimeError(f"{what}; screenshot: {shot}; windows shown in the last 30 s: {windows}")


def startup(session, maps, contenders, launches):
    """Launch to first window, after one untimed launch of each that fills the disk cache; the
    programs take turns. {name: [seconds]}."""
    times = {c.name: [] for c in contenders}
    for round_ in range(launches + 1):
        for contender in contenders:
            proc, started, window = contender.launch(session, maps)
            if round_ > 0:
                times[contender.name].append(window["t"] - started)
            time.sleep(0.5)
            session.processes.stop(proc)
            time.sleep(0.5)
        log("start-up round", round_, "of", launches)
    return times


def _memory(pid):
    return {"shown": memory_kib(pid), "rss_top": largest_rss(pid), "rss_fonts": font_rss(pid)}


def peer_memory_and_idle(session, maps, peer, idle_s):
    proc, _, window = peer.launch(session, maps)
    try:
        time.sleep(SETTLE_S)
        result = _memory(proc.pid)
        peer.put_away(session, proc, window)
        time.sleep(SETTLE_S)
        result["rss_hidden"] = rss_kib(proc.pid)
        result["idle"] = measure_usage(proc.pid, idle_s)
    finally:
        session.processes.stop(proc)
    return result


def ticora_memory_and_idle(session, maps, ticora, idle_s, music):
    app = programs.start_ticora(session, ticora)
    try:
        time.sleep(SETTLE_S)
        result = _memory(app.pid)
        programs.hide(session, app)
        time.sleep(SETTLE_S)
        result["rss_hidden"] = rss_kib(app.pid)
        log("Ticora idle, unarmed, hidden")
        result["idle"] = measure_usage(app.pid, idle_s)

        # Armed without music first: what arming alone costs the program, the alert's box built
        # ahead among it, apart from what the music adds.
        programs.show(session, app)
        programs.prepare_for_alerts(app, "")
        programs.arm_at(session, app, lead=2 * 3600)
        programs.hide(session, app)
        time.sleep(SETTLE_S)
        result["rss_armed_silent"] = rss_kib(app.pid, descendants=False)

        programs.show(session, app)
        programs.disarm(app)
        programs.prepare_for_alerts(app, music)
        # The process's first arming with music, on a desktop whose home has never played a
        # sound.
        _, result["first_arming"] = programs.arm_at(session, app, lead=2 * 3600)
        programs.hide(session, app)
        time.sleep(SETTLE_S)
        result["rss_armed"] = rss_kib(app.pid, descendants=False)
        result["player_rss_armed"] = rss_kib(app.pid) - result["rss_armed"]
        log("Ticora idle, armed, hidden")
        result["idle_armed"] = measure_usage(app.pid, idle_s)

        programs.show(session, app)
        programs.disarm(app)
        due = programs.arm_soon(session, maps, app)
        alert = programs.wait_alert(maps, app, due)
        if alert is None:
            raise failure(session, maps, "the alert did not come")
        time.sleep(2)
        programs.close_alert(session, maps, alert)
        time.sleep(SETTLE_S)
        result["rss_after_alert"] = rss_kib(app.pid)
    except AssertionError as error:
        raise failure(session, maps, str(error)) from error
    finally:
        app.end()
    return result


def alerts(session, maps, ticora, run_s, loop_s, music):
    """Alerts one after another for run_s seconds, the clock line watched throughout; then one
    alert left to loop its music for loop_s seconds. Returns the alerts, the clock line's
    errors, the loop's cost and a plain process's wake-up delays meanwhile."""
    app = programs.start_ticora(session, ticora)
    clock = recording = button = lateness = None
    records = []
    try:
        lateness = session.processes.start(
            helper_argv("sleeper.py", "lateness", WAKEUP_SLOT_S),
            "lateness", session.env, session.log_dir, stdout=subprocess.PIPE)
        # Out of the way of the alert box, which is centred on the screen.
        session.move(app.window, 0, 0)
        programs.prepare_for_alerts(app, music)
        button = programs.ArmButton(session, app)
        # Sound timed in small steps; see the method text for why the loop is not.
        recording = session.sound.record(latency_ms=10)
        clock = ClockLineWatch(session, app)
        clock_from = time.time()
        while time.time() < clock_from + run_s:
            due = programs.arm_soon(session, maps, app, button=button)
            # The same moment on the monotonic clock, which the sound is timed by.
            due_mono = due - (time.time() - time.monotonic())
            alert = programs.wait_alert(maps, app, due)
            record = {"due": due, "due_mono": due_mono, "box": alert}
            if alert is not None:
                time.sleep(max(0.0, alert["t"] + BOX_OPEN_S - time.time()))
                record["extra_boxes"] = programs.extra_boxes(maps, app, due, alert)
                programs.close_alert(session, maps, alert)
            record["arming"] = button.timings[-1]
            records.append(record)
            shown = "missing" if alert is None else f"{(alert['t'] - due) * 1000:.1f} ms"
            log(f"alert {len(records)}: due {due}, armed in {record['arming'] * 1000:.1f} ms, "
                f"box {shown}")
        clock_to = time.time()
        clock.close()
        session.processes.stop(lateness)
        wakeups = json.loads(lateness.stdout.read())
        for record in records:
            record["sound"] = _first_sound(recording, record["due_mono"])
        recording.stop()

        recording = session.sound.record(latency_ms=250)
        due = programs.arm_soon(session, maps, app)
        alert = programs.wait_alert(maps, app, due)
        if alert is None:
            raise failure(session, maps, "the looping alert did not come")
        time.sleep(2)
        loop = measure_usage(app.pid, loop_s)
        loop["player_rss"] = rss_kib(app.pid) - rss_kib(app.pid, descendants=False)
        loop["player_processes"] = len(processes(app.pid)) - 1
        loop["audible"] = recording.audible_fraction(recording.offset(alert["mono"] + 2),
                                                     recording.offset(alert["mono"] + 2 + loop_s))
        programs.close_alert(session, maps, alert)
    except AssertionError as error:
        raise failure(session, maps, str(error)) from error
    finally:
        if clock:
            clock.close()
        if button:
            button.close()
        if lateness:
            if lateness.returncode is None:
                session.processes.stop(lateness)
            lateness.stdout.close()
        if recording:
            recording.stop()
        app.end()
    return records, clock.errors(clock_from, clock_to), loop, wakeups


def music_after_slow_server(session, maps, ticora, count, music, delay=1.5):
    """Alerts whose sound server takes `delay` seconds to answer each connection. Returns, for
    each, the seconds from the server's answer to the player (or from the due second, if that
    came later) to the first sound, or None for music that never came."""
    upstream = session.env["PULSE_SERVER"].removeprefix("unix:")
    slow = SlowServer(os.path.join(session.home, "slow.sock"), upstream)
    slow.delay = delay
    app = Program(session, dict(ticora.env, PULSE_SERVER=f"unix:{slow.path}"),
                  binary=ticora.argv[0])
    recording = None
    after = []
    try:
        session.move(app.window, 0, 0)
        programs.prepare_for_alerts(app, music)
        recording = session.sound.record(latency_ms=10)
        for _ in range(count):
            due = programs.arm_soon(session, maps, app)
            due_mono = due - (time.time() - time.monotonic())
            alert = programs.wait_alert(maps, app, due)
            if alert is None:
                raise failure(session, maps, "an alert with a slow sound server did not come")
            # The whole stretch the music may take, recorded.
            time.sleep(max(0.0, due_mono + delay + 3 - time.monotonic()))
            found = recording.first_sound(after_s=recording.offset(due_mono - 0.5),
                                          before_s=recording.offset(due_mono + delay + 3))
            if found is None:
                after.append(None)
            else:
                heard = recording.started + found
                answered = slow.taken_before(heard)
                after.append(heard - max(answered or due_mono, due_mono))
            programs.close_alert(session, maps, alert)
            log(f"slow sound server: music {after[-1]} s after its answer")
    except AssertionError as error:
        raise failure(session, maps, str(error)) from error
    finally:
        if recording:
            recording.stop()
        app.end()
        slow.stop()
    return after


def alerts_over_work(session, maps, ticora, count, music, wayland=False):
    """Alerts while the user types into another program, focused and covering the middle of
    the screen, from before each due second to after it; a native Wayland program where
    wayland is set. Returns, for each alert, the seconds from the start of its due second to
    its box mapped and to its box stacked above that program (None for a box that never came,
    or never came above it)."""
    app = programs.start_ticora(session, ticora)
    editor = None
    records = []
    try:
        session.move(app.window, 0, 0)
        programs.prepare_for_alerts(app, music)
        editor = Editor(session, wayland=wayland)
        for _ in range(count):
            session.activate(app.window)
            due = programs.arm_soon(session, maps, app, lead=4)
            session.activate(editor.window)
            time.sleep(max(0.0, due - TYPING_AROUND_S - time.time()))
            given_before = len(editor.keys())
            typed = session.type_text(TYPED, KEY_GAP_S)
            alert = programs.wait_alert(maps, app, due)
            above = None
            if alert is not None:
                above = (_seen_above_on_the_compositor(session, alert, editor) if wayland
                         else _above_in_the_x_order(session, maps, alert, editor, due))
            typed(timeout=2 * TYPING_AROUND_S + 5)
            try:
                wait_for(lambda: len(editor.keys()) - given_before >= len(TYPED), timeout=3,
                         what="the keys typed to reach the editor")
            except AssertionError:
                pass  # the keys that never came are counted as lost
            record = {"due": due, "box": None, "above": None,
                      "keys typed": len(TYPED),
                      "keys lost": len(TYPED) - (len(editor.keys()) - given_before)}
            if alert is not None:
                record["box"] = alert["t"] - due
                record["above"] = None if above is None else above - due
                app.wait_ready()
                programs.close_alert(session, maps, alert)
            records.append(record)
            log(f"alert over work {len(records)}: box {record['box']}, above {record['above']}, "
                f"keys lost {record['keys lost']} of {len(TYPED)}")
    except AssertionError as error:
        raise failure(session, maps, str(error)) from error
    finally:
        if editor:
            editor.end()
        app.end()
    return records


def _above_in_the_x_order(session, maps, alert, editor, due):
    """When the X server first stacked the box's frame above the editor's, or None."""
    frame, other = alert["frame"], session.x.top_of(editor.window)
    return next((t for t, frames in maps.orders_since(due - 1)
                 if frame in frames and other in frames
                 and frames.index(frame) > frames.index(other)), None)


def _seen_above_on_the_compositor(session, alert, editor, within_s=2.0):
    """When the box was first seen above the native Wayland editor, or None. The compositor's
    stacking has no event to time it by: it is asked from the box's map on, and a box above at
    the first look counts as above from its map."""
    deadline = time.time() + within_s
    first_look = True
    while time.time() < deadline:
        if session.is_above(alert["client"], editor.window):
            return alert["t"] if first_look else time.time()
        first_look = False
    return None


def _first_sound(recording, due_mono):
    """Seconds from the start of the due second to the first audible sample within the box's
    time, or None."""
    found = recording.first_sound(after_s=recording.offset(due_mono - 0.5),
                                  before_s=recording.offset(due_mono + BOX_OPEN_S))
    return None if found is None else found - recording.offset(due_mono)
