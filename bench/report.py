# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The results as RESULTS.md has them: a table of Ticora beside its peers with the targets met
or missed, notes on what stands out, the machine and versions, and how it was measured."""
import os
import platform
import statistics
from dataclasses import dataclass

from common import mib
from harness.processes import Processes


def ms(values):
    return [v * 1000 for v in values]


def fmt_ms(v):
    return f"{v:.0f} ms" if v >= 100 else f"{v:.1f} ms"


def ratio(ticora, peer, floor=0):
    """Ticora's figure as a multiple of the peer's; none where the peer's is next to nothing."""
    return f" ({ticora / peer:.2f}×)" if peer > floor else ""


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} cores, {model}, Linux {platform.release()}"


def package_version(package):
    result = Processes().run(["dpkg-query", "-W", "-f=${Version}", package], os.environ,
                             check=False)
    return result.stdout.strip() or "not installed"


@dataclass(frozen=True)
class Bound:
    """One limit a figure must keep: `statistic` of the figures (median, max, or the one
    figure) `relation` limit, in `unit`; or, with `peer`, limit times that program's figure."""
    statistic: str
    relation: str
    limit: float
    unit: str = ""
    peer: str = ""

    def text(self):
        if self.peer:
            times = "" if self.limit == 1 else f"{self.limit:g}× "
            return f"{self.statistic} {self.relation} {times}{self.peer}".strip()
        return f"{self.statistic} {self.relation} {self.limit:g}{self.unit}".strip()

    def holds(self, value, peer_value=None):
        limit = self.limit * peer_value if self.peer else self.limit
        return {"≤": value <= limit, "<": value < limit, "=": value == limit}[self.relation]


# Every target the benchmark judges, and the only place each is written down: the report's
# target column and its verdicts are both made from here.
TARGETS = {
    "first window": (Bound("median", "≤", 0.3, peer="GNOME Clocks"),),
    "rss shown": (Bound("", "≤", 1, peer="Alarm Clock"),),
    "idle wake-ups": (Bound("", "≤", 1.5, "/s"),),
    "idle wake-ups armed": (Bound("", "≤", 2, "/s"),),
    "rss armed": (Bound("above unarmed", "≤", 1, " MiB"),),
    "arming": (Bound("max", "≤", 50, " ms"),),
    "alert box": (Bound("median", "≤", 10, " ms"), Bound("max", "≤", 30, " ms")),
    "alert above work": (Bound("median", "≤", 20, " ms"), Bound("missing", "=", 0)),
    "keys lost": (Bound("", "=", 0),),
    "music": (Bound("median", "≤", 50, " ms"), Bound("max", "≤", 80, " ms"),
              Bound("silent", "=", 0)),
    "clock line": (Bound("skipped", "=", 0), Bound("doubled", "=", 0),
                   Bound("repeated", "=", 0)),
    "alarm timer": (Bound("skipped", "=", 0), Bound("doubled", "=", 0)),
    "music loop": (Bound("", "<", 3, "% of one core"),),
    "player memory": (Bound("", "≤", 10, " MiB"),),
    "music after a slow server": (Bound("max", "≤", 1000, " ms"), Bound("silent", "=", 0)),
}


def target(name):
    return ", ".join(bound.text() for bound in TARGETS[name])


def verdict(name, figures, peers=None):
    """"met" or "**missed**" for the target's bounds, given the figures by statistic ("" for a
    single figure) and the peers' figures by name; "n/a" if a figure or peer is missing."""
    peers = peers or {}
    results = []
    for bound in TARGETS[name]:
        value = figures.get(bound.statistic)
        if value is None or (bound.peer and bound.peer not in peers):
            return "n/a"
        results.append(bound.holds(value, peers.get(bound.peer)))
    return "met" if all(results) else "**missed**"


def spread(values):
    return {"min": min(values), "median": statistics.median(values), "max": max(values)}


def spread_of_present(seconds, absent, digits):
    """Of times in seconds, None where the thing never came: how many came, the spread of
    those in ms with the count of the others under the key `absent`, and the spread as text."""
    present = [t for t in seconds if t is not None]
    figures = {absent: len(seconds) - len(present)}
    if not present:
        return 0, figures, "—"
    figures.update(spread(ms(present)))
    text = " / ".join(f"{figures[k]:.{digits}f}" for k in ("min", "median", "max")) + " ms"
    return len(present), figures, text


TICORA = "Ticora"


class Table:
    """The results table as it is built: its rows in order, each with its target and verdict,
    and the programs' cells, found by row label and program name."""

    def __init__(self, names):
        self.names = names
        self.rows = []
        self.cells = {}

    def row(self, label, target_name=None, result=""):
        """Adds a row; returns its label, by which its cells are put."""
        self.rows.append((label, target(target_name) if target_name else "", result))
        return label

    def put(self, row, name, text):
        self.cells[(row, name)] = text

    def markdown(self):
        header = ["Measure", *self.names, "Target", "Result"]
        lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        for label, target_text, result in self.rows:
            values = [self.cells.get((label, n), "—") for n in self.names]
            lines.append("| " + " | ".join([label, *values, target_text, result]) + " |")
        return "\n".join(lines)


def silent_alerts(alerts):
    """How many alerts showed their box but no sound."""
    return sum(1 for a in alerts if a["box"] and a["sound"] is None)


def startup_rows(table, launches, startup):
    tic = TICORA
    med = {n: statistics.median(startup[n]) for n in table.names if startup.get(n)}
    mx = {n: max(startup[n]) for n in table.names if startup.get(n)}
    r_med = table.row(f"First window, median of {launches} launches", "first window",
                      verdict("first window", {"median": med.get(tic)}, med))
    r_max = table.row(f"First window, max of {launches} launches")
    for n in table.names:
        if n in med:
            table.put(r_med, n, fmt_ms(med[n] * 1000)
                      + ("" if n == tic else ratio(med[tic], med[n])))
            table.put(r_max, n, fmt_ms(mx[n] * 1000)
                      + ("" if n == tic else ratio(mx[tic], mx[n])))


def memory_rows(table, memory):
    tic = TICORA
    shown = {n: memory[n]["shown"] for n in table.names if n in memory}
    rss = {n: shown[n]["rss"] for n in shown}
    for kind, label in (("rss", "RSS"), ("pss", "PSS"), ("private", "Private memory")):
        if kind == "rss":
            r = table.row("RSS, window shown, 5 s idle", "rss shown",
                          verdict("rss shown", {"": rss.get(tic)}, rss))
        else:
            r = table.row(f"{label}, window shown, 5 s idle")
        for n in shown:
            table.put(r, n, mib(shown[n][kind])
                      + ("" if n == tic or tic not in shown else ratio(shown[tic][kind],
                                                                        shown[n][kind])))
    r = table.row("RSS, window put away, 5 s idle")
    for n in table.names:
        if n in memory:
            table.put(r, n, mib(memory[n]["rss_hidden"])
                      + ("" if n == tic else ratio(memory[tic]["rss_hidden"],
                                                   memory[n]["rss_hidden"])))
    if tic in memory:
        m = memory[tic]
        above = (m["rss_armed"] - m["rss_hidden"]) / 1024
        table.put(table.row("RSS, hidden and armed without music"), tic,
                  mib(m["rss_armed_silent"]))
        table.put(table.row("RSS of the program's own process, hidden and armed with music",
                            "rss armed", verdict("rss armed", {"above unarmed": above})), tic,
                  f"{mib(m['rss_armed'])} ({above:+.1f} MiB over unarmed, "
                  f"{(m['rss_armed'] - m['rss_armed_silent']) / 1024:+.1f} MiB over armed "
                  f"without music); its player and decoder waiting: {mib(m['player_rss_armed'])}")
        table.put(table.row("RSS, 5 s after an alert played music and was closed"), tic,
                  mib(m["rss_after_alert"]))


def idle_rows(table, idle_s, memory):
    tic = TICORA
    idle_label = f"over {idle_s} s, window put away"
    r_cpu = table.row(f"Idle CPU time {idle_label}")
    r_wake = table.row(f"Idle wake-ups {idle_label}, unarmed", "idle wake-ups",
                       verdict("idle wake-ups", {"": memory[tic]["idle"]["wakeups"]})
                       if tic in memory else "n/a")
    for n in table.names:
        if n in memory:
            i, ti = memory[n]["idle"], memory.get(tic, {}).get("idle")
            table.put(r_cpu, n, f"{i['cpu_s']:.3f} s"
                      + ("" if n == tic or not ti else ratio(ti["cpu_s"], i["cpu_s"], 0.001)))
            table.put(r_wake, n, f"{i['wakeups']:.2f}/s"
                      + ("" if n == tic or not ti else ratio(ti["wakeups"], i["wakeups"], 0.1)))
    if tic in memory:
        a = memory[tic]["idle_armed"]
        table.put(table.row(f"Idle CPU time {idle_label}, armed"), tic, f"{a['cpu_s']:.3f} s")
        table.put(table.row(f"Idle wake-ups {idle_label}, armed", "idle wake-ups armed",
                            verdict("idle wake-ups armed", {"": a["wakeups"]})), tic,
                  f"{a['wakeups']:.2f}/s")


def arming_rows(table, memory, alerts):
    tic = TICORA
    armings = ([memory[tic]["first_arming"]] if tic in memory else []) \
        + [a["arming"] for a in alerts or []]
    if not armings:
        return
    a = spread(ms(armings))
    first = (f"; the first with music, starting the player on a fresh home: "
             f"{memory[tic]['first_arming'] * 1000:.1f} ms" if tic in memory else "")
    table.put(table.row(f"Arming: click on 确定 to 确定 drawn greyed (min / median / max of "
                        f"{len(armings)})", "arming", verdict("arming", a)), tic,
              f"{a['min']:.1f} / {a['median']:.1f} / {a['max']:.1f} ms{first}")


def alert_rows(table, alerts, clock):
    tic = TICORA
    boxes = [a["box"]["t"] - a["due"] for a in alerts if a["box"]]
    sounds = [a["sound"] for a in alerts if a["box"] and a["sound"] is not None]
    if boxes:
        b = spread(ms(boxes))
        table.put(table.row(f"Alert box mapped after the due second began "
                            f"(min / median / max of {len(boxes)})", "alert box",
                            verdict("alert box", b)), tic,
                  f"{b['min']:.1f} / {b['median']:.1f} / {b['max']:.1f} ms")
    silent = silent_alerts(alerts)
    s = spread(ms(sounds)) if sounds else {}
    table.put(table.row(f"Music audible on the sink after the due second began "
                        f"(min / median / max of {len(sounds)})", "music",
                        verdict("music", {**s, "silent": silent})), tic,
              (f"{s['min']:.0f} / {s['median']:.0f} / {s['max']:.0f} ms" if s else "—")
              + (f"; {silent} alerts silent" if silent else ""))
    first = alerts[0]
    if first["box"]:
        sound = (f"{first['sound'] * 1000:.0f} ms" if first["sound"] is not None
                 else "no sound")
        table.put(table.row("The first of them, the process's first alert: box / music"), tic,
                  f"{(first['box']['t'] - first['due']) * 1000:.1f} ms / {sound}")
    figures = {"skipped": len(clock["skipped"]), "doubled": len(clock["doubled"]),
               "repeated": clock["repeated_images"]}
    table.put(table.row(f"Clock line: seconds skipped / doubled over {clock['seconds']} s",
                        "clock line", verdict("clock line", figures)), tic,
              f"{len(clock['skipped'])} / {len(clock['doubled'])}")
    missed = sum(1 for a in alerts if not a["box"] or a["box"]["t"] - a["due"] >= 1)
    doubled = sum(1 for a in alerts if a.get("extra_boxes"))
    table.put(table.row(f"Alarm timer: due seconds skipped / doubled over {len(alerts)} alerts",
                        "alarm timer",
                        verdict("alarm timer", {"skipped": missed, "doubled": doubled})),
              tic, f"{missed} / {doubled}")


def over_work_rows(table, over_work, where=""):
    count, figures, text = spread_of_present([a["above"] for a in over_work], "missing", 1)
    missing = figures["missing"]
    table.put(table.row(f"Alert box above a focused program typed into{where}, after the due "
                        f"second began (min / median / max of {count})", "alert above work",
                        verdict("alert above work", figures)), TICORA,
              text + (f"; {missing} never above it" if missing else ""))
    lost = sum(a["keys lost"] for a in over_work)
    typed = sum(a["keys typed"] for a in over_work)
    table.put(table.row(f"Keys typed into that program that did not reach it{where}, of "
                        f"{typed} across {len(over_work)} alerts", "keys lost",
                        verdict("keys lost", {"": lost})), TICORA, f"{lost}")


def wakeup_rows(table, wakeups):
    table.put(table.row("For reference: a plain process's wake-up delay beside the alerts "
                        "(median / p99 / max)"), TICORA,
              f"{wakeups['median_ms']:.1f} / {wakeups['p99_ms']:.1f} / "
              f"{wakeups['max_ms']:.1f} ms")


def loop_rows(table, loop):
    share = 100 * loop["cpu_s"] / loop["seconds"]
    table.put(table.row(f"CPU while the alert's MP3 loops ({loop['seconds']:.0f} s), the "
                        "program, its player and the decoder together", "music loop",
                        verdict("music loop", {"": share})), TICORA,
              f"{share:.2f}% (sound {100 * loop['audible']:.0f}% of the time)")
    player_mib = loop["player_rss"] / 1024
    table.put(table.row(f"RSS of the music's processes while it loops "
                        f"({loop['player_processes']}: the player and its decoder)",
                        "player memory", verdict("player memory", {"": player_mib})), TICORA,
              mib(loop["player_rss"]))


def slow_server_rows(table, slow_server):
    count, figures, text = spread_of_present(slow_server, "silent", 0)
    silent = figures["silent"]
    table.put(table.row(f"Music after a sound server that answers 1.5 s late has answered "
                        f"(min / median / max of {count})", "music after a slow server",
                        verdict("music after a slow server", figures)), TICORA,
              text + (f"; {silent} silent" if silent else ""))


def notes_of(names, memory, alerts, clock):
    """What stands out, beyond the table, as Markdown list items."""
    notes = []
    for n in names:
        if n in memory:
            parts = ", ".join(f"{f} {kib / 1024:.1f}" for kib, f in memory[n]["rss_top"])
            notes.append(f"- {n}'s largest shares of RSS with the window shown (MiB): {parts}.")
            fonts = memory[n]["rss_fonts"]
            listed = ", ".join(f"{f} {kib / 1024:.1f}" for kib, f in fonts)
            notes.append(f"  Its font files: {sum(k for k, _ in fonts) / 1024:.1f} MiB"
                         + (f" ({listed})." if fonts else "."))
    if alerts is not None:
        silent = silent_alerts(alerts)
        if silent:
            notes.append(f"- {silent} alert(s) showed the box but no sound reached the sink "
                         "within 1.2 s.")
        if clock["skipped"] or clock["doubled"]:
            notes.append(f"- Clock line: skipped seconds {clock['skipped'][:10]}, "
                         f"doubled {clock['doubled'][:10]}.")
        if clock["repeated_images"]:
            notes.append(f"- Clock line: {clock['repeated_images']} changes showed a "
                         "text already shown before.")
    return notes


def versions():
    return {n: package_version(p) for n, p in
            (("Qt", "libqt6core6"), ("GNOME Clocks", "gnome-clocks"),
             ("Alarm Clock", "alarm-clock-applet"))}


# The Wayland sessions' names in the benchmark's rows.
WAYLAND_SESSIONS = {"gnome": "GNOME", "kde-wayland": "KDE Plasma"}


def report(args, contenders, startup, memory, alerts, clock, loop, wakeups, over_work,
           slow_server, over_wayland_work):
    """The table's Markdown, the notes' lines and the packages' versions."""
    names = [c.name for c in contenders]
    table = Table(names)
    startup_rows(table, args.launches, startup)
    memory_rows(table, memory)
    idle_rows(table, args.idle_s, memory)
    arming_rows(table, memory, alerts)
    if alerts is not None:
        alert_rows(table, alerts, clock)
    if over_work:
        over_work_rows(table, over_work)
    for name, records in over_wayland_work.items():
        if records:
            over_work_rows(table, records, f" on {WAYLAND_SESSIONS.get(name, name)} on "
                           "Wayland, a native Wayland one")
    if wakeups is not None:
        wakeup_rows(table, wakeups)
    if loop is not None:
        loop_rows(table, loop)
    if slow_server:
        slow_server_rows(table, slow_server)
    return table.markdown(), notes_of(names, memory, alerts, clock), versions()


METHOD = """\
How it is measured (all from outside the programs, on Xvfb with openbox, trayer, a D-Bus
session bus and PulseAudio with a null sink, as the end-to-end tests run):

- First window: from just before the program is started to the moment the X server reports
  the window manager's frame of its first window as mapped (MapNotify on the root window,
  timed by a watcher process of its own, tests/harness/helpers/map_watcher.py). One
  untimed launch of each program first; then the programs take turns. Each is launched the
  same plain way.
- Memory: summed over the program's process and its descendants, 5 s after the window
  appeared, from /proc/PID/smaps_rollup. RSS counts every page mapped, shared libraries'
  in full; PSS divides each shared page among the processes that map it; private memory is
  what no other process maps. "Put away" is how each program's users do it: Ticora and
  GNOME Clocks are minimised (Ticora then hides in the tray), Alarm Clock's window is
  closed (it stays in the tray).
- Idle: CPU time (schedstat) and context switches (voluntary + involuntary, from
  /proc/PID/task/*/status) of all threads, over the stated time, starting 5 s after the
  window was put away. Armed: an alert set two hours ahead with music, its player process
  and the player's decoder started and waiting. The program's own RSS armed with music is set
  beside its RSS unarmed and armed without music before (all hidden); the player's and
  decoder's RSS is that of the program's descendants.
- Arming: the pointer is put on 确定, and 0.3 s later a click is sent through XTEST; from
  the moment the X server has taken the button's release to the first change of the
  button's pixels (DAMAGE) to the look it keeps, greyed. The process's first arming with
  music starts its player process on a desktop whose home has never played a sound; every
  alert of the alert run is armed the same way.
- Ticora is driven through its controls, found on the accessibility bus by the names a
  screen reader reads, so from the memory figures on it runs with Qt's accessibility
  bridge on, as for a screen reader's user.
- Alerts: the due time, about three seconds ahead, is entered into the hour, minute and
  second boxes and 确定 is clicked where the screen shows it; the box counts as shown when
  its frame is mapped; the music (a two-second 440 Hz MP3 tone) counts as audible at the
  first sample above -40 dBFS on the null sink's monitor, timed on the sink's sample
  clock; the MP3 begins with 25 ms of the encoder's silence, which the figure includes.
  Each box is closed with Enter after 1.2 s, and the next alert is set.
- Clock line: every change of the clock line's pixels is caught through the X DAMAGE
  extension during the whole alert run (window shown); each wall-clock second must show
  exactly one change, and no text may come back.
- Wake-up delay: a plain process (tests/harness/helpers/sleeper.py) sleeps to the start of
  each 10 ms slot throughout the alert run, as the program sleeps to each second; how late it woke is
  the machine's own delay, which the slowest alerts and armings cannot beat.
- Alerts over work: a GTK editor (tests/harness/helpers/editor.py) covers the middle of the
  screen and has the focus, Ticora's window put aside; from 1.5 s before each due second to
  1.5 s after it a key goes to the editor every 90 ms through XTEST, spaces and Enter among
  them.
  The box counts as above the editor from the first order of the top-level windows, as the X
  server keeps them, that has the box's frame above the editor's; once ready, it is closed
  with Enter. A key typed counts as lost unless the editor reports it.
- Alerts over work on Wayland: the same on GNOME Shell and on KDE Plasma (kwin_wayland),
  each headless in a session of its own, the editor a native Wayland window and the keys
  typed through the compositor (the shell's virtual keyboard, KWin's fake-input protocol),
  which the X server Ticora draws on never sees. The compositor's stacking has no event to
  time: it is asked as soon as the box has mapped, and again until the box is above; a box
  above at that first look counts as above from its map.
- Alarm timer: an alert whose box is not mapped within its due second counts as skipped;
  a second box during the same alert as doubled.
- Music loop: CPU time of the program, its player process and the player's decoder while
  the box stays open and the two-second MP3 loops, and the RSS of the player and the decoder
  together meanwhile; the share of 50 ms slices whose level is above -40 dBFS shows the loop keeps
  playing. The sink's monitor is recorded in 250 ms steps here rather than 10 ms: a
  recording in small steps drives the sink, and the program's stream with it, in small
  steps too (about 500 context switches a second instead of 110 while the music plays).
- Slow sound server: Ticora started with its PULSE_SERVER pointing at a socket in front of
  the session's PulseAudio that takes each connection only 1.5 s after it came
  (tests/harness/slow_server.py); for each alert, the time from the socket taking the
  player's connection (or from the due second, if later) to the first audible sample.
"""


def write(path, quick, started, load_text, table, notes, versions):
    with open(path, "w") as f:
        f.write("# Benchmark results\n\n")
        f.write(f"{'Quick' if quick else 'Full'} run of `make bench` on "
                f"{started:%Y-%m-%d %H:%M %Z}: {machine()}.  \n")
        f.write(f"Qt {versions['Qt']}, GNOME Clocks {versions['GNOME Clocks']}, "
                f"Alarm Clock {versions['Alarm Clock']} (Debian packages).  \n")
        f.write(f"Machine load meanwhile: {load_text}.\n\n")
        f.write("Peers' figures carry Ticora's ratio to them in brackets.\n\n")
        f.write(table + "\n")
        if notes:
            f.write("\n" + "\n".join(notes) + "\n")
        f.write("\n" + METHOD)
