"""The results as RESULTS.md has them: a table of Ticora beside its peers with the targets met
or missed, notes on what stands out, the machine and versions, and how it was measured."""
import os
import platform
import statistics

from harness.processes import Processes


def ms(values):
    return [v * 1000 for v in values]


def fmt_ms(v):
    return f"{v:.0f} ms" if v >= 100 else f"{v:.1f} ms"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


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


def report(args, contenders, startup, memory, alerts, clock, loop):
    """The table's Markdown, the notes' lines and the packages' versions."""
    names = [c.name for c in contenders]
    problems = {c.name: c.problem for c in contenders if c.problem}
    cell = {}

    def put(row, name, text):
        cell[(row, name)] = text

    tic = "Ticora"
    rows = []

    def row(label, target="", verdict=""):
        rows.append((label, target, verdict))
        return label

    def verdict(ok):
        return "met" if ok else "**missed**"

    # Start-up.
    med = {n: statistics.median(startup[n]) for n in names if startup.get(n)}
    mx = {n: max(startup[n]) for n in names if startup.get(n)}
    ok = tic in med and "GNOME Clocks" in med and med[tic] <= 0.3 * med["GNOME Clocks"]
    r_med = row(f"First window, median of {args.launches} launches",
                "≤ 0.3× GNOME Clocks", verdict(ok) if "GNOME Clocks" in med else "n/a")
    r_max = row(f"First window, max of {args.launches} launches")
    for n in names:
        if n in med:
            put(r_med, n, fmt_ms(med[n] * 1000) + ("" if n == tic else ratio(med[tic], med[n])))
            put(r_max, n, fmt_ms(mx[n] * 1000) + ("" if n == tic else ratio(mx[tic], mx[n])))

    # Memory.
    shown = {n: memory[n]["rss_shown"] for n in names if n in memory}
    ok = tic in shown and "Alarm Clock" in shown and shown[tic] <= shown["Alarm Clock"]
    r = row("RSS, window shown, 5 s idle", "≤ Alarm Clock",
            verdict(ok) if "Alarm Clock" in shown else "n/a")
    for n in shown:
        put(r, n, mib(shown[n]) + ("" if n == tic else ratio(shown[tic], shown[n])))
    r = row("RSS, window put away, 5 s idle")
    for n in names:
        if n in memory:
            put(r, n, mib(memory[n]["rss_hidden"])
                + ("" if n == tic else ratio(memory[tic]["rss_hidden"], memory[n]["rss_hidden"])))
    if tic in memory:
        put(row("RSS, hidden and armed (player prepared)"), tic,
            mib(memory[tic]["rss_armed"]))
        put(row("RSS, 5 s after an alert played music and was closed"), tic,
            mib(memory[tic]["rss_after_alert"]))

    # Idle.
    idle_label = f"over {args.idle_s} s, window put away"
    r_cpu = row(f"Idle CPU time {idle_label}")
    r_wake = row(f"Idle wake-ups {idle_label}", "≤ 1.5/s unarmed",
                 verdict(tic in memory and memory[tic]["idle"]["wakeups"] <= 1.5)
                 if tic in memory else "n/a")
    for n in names:
        if n in memory:
            i, ti = memory[n]["idle"], memory.get(tic, {}).get("idle")
            put(r_cpu, n, f"{i['cpu_s']:.3f} s" + ("" if n == tic or not ti
                                                    else ratio(ti["cpu_s"], i["cpu_s"], 0.001)))
            put(r_wake, n, f"{i['wakeups']:.2f}/s" + ("" if n == tic or not ti
                                                      else ratio(ti["wakeups"], i["wakeups"], 0.1)))
    if tic in memory:
        a = memory[tic]["idle_armed"]
        put(row(f"Idle CPU time {idle_label}, armed"), tic, f"{a['cpu_s']:.3f} s")
        put(row(f"Idle wake-ups {idle_label}, armed", "≤ 2/s", verdict(a["wakeups"] <= 2)),
            tic, f"{a['wakeups']:.2f}/s")

    # Alerts.
    if alerts is not None:
        boxes = [a["box"]["t"] - a["due"] for a in alerts if a["box"]]
        sounds = [a["sound"] for a in alerts if a["box"] and a["sound"] is not None]
        if boxes:
            b = ms(boxes)
            ok = statistics.median(b) <= 10 and max(b) <= 30
            put(row(f"Alert box mapped after the due second began "
                    f"(min / median / max of {len(b)})", "median ≤ 10 ms, max ≤ 30 ms",
                    verdict(ok)), tic,
                f"{min(b):.1f} / {statistics.median(b):.1f} / {max(b):.1f} ms")
        silent = sum(1 for a in alerts if a["box"] and a["sound"] is None)
        s = ms(sounds)
        put(row(f"Music audible on the sink after the due second began "
                f"(min / median / max of {len(s)})", "median ≤ 200 ms",
                verdict(s and not silent and statistics.median(s) <= 200)), tic,
            (f"{min(s):.0f} / {statistics.median(s):.0f} / {max(s):.0f} ms" if s else "—")
            + (f"; {silent} alerts silent" if silent else ""))
        first = alerts[0]
        if first["box"]:
            sound = (f"{first['sound'] * 1000:.0f} ms" if first["sound"] is not None
                     else "no sound")
            put(row("The first of them, the process's first alert: box / music"), tic,
                f"{(first['box']['t'] - first['due']) * 1000:.1f} ms / {sound}")
        c = clock
        put(row(f"Clock line: seconds skipped / doubled over {c['seconds']} s", "0 / 0",
                verdict(not c["skipped"] and not c["doubled"] and not c["repeated_images"])),
            tic, f"{len(c['skipped'])} / {len(c['doubled'])}")
        missed = sum(1 for a in alerts if not a["box"] or a["box"]["t"] - a["due"] >= 1)
        doubled = sum(1 for a in alerts if a.get("extra_boxes"))
        put(row(f"Alarm timer: due seconds skipped / doubled over {len(alerts)} alerts", "0 / 0",
                verdict(missed == 0 and doubled == 0)), tic, f"{missed} / {doubled}")
    if loop is not None:
        put(row(f"CPU while the alert's MP3 loops ({loop['seconds']:.0f} s)", "< 3% of one core",
                verdict(loop["cpu_s"] / loop["seconds"] < 0.03)), tic,
            f"{100 * loop['cpu_s'] / loop['seconds']:.2f}% (sound {100 * loop['audible']:.0f}% "
            "of the time)")

    header = ["Measure", *names, "Target", "Result"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for label, target, result in rows:
        values = []
        for n in names:
            if n in problems:
                values.append("could not run" if (label, n) not in cell else cell[(label, n)])
            else:
                values.append(cell.get((label, n), "—"))
        lines.append("| " + " | ".join([label, *values, target, result]) + " |")
    table = "\n".join(lines)

    notes = []
    for n, problem in problems.items():
        notes.append(f"- {n} could not run here: {problem}.")
    for n in names:
        if n in memory:
            parts = ", ".join(f"{f} {kib / 1024:.1f}" for kib, f in memory[n]["rss_top"])
            notes.append(f"- {n}'s largest shares of RSS with the window shown (MiB): {parts}.")
            fonts = memory[n]["rss_fonts"]
            listed = ", ".join(f"{f} {kib / 1024:.1f}" for kib, f in fonts)
            notes.append(f"  Its font files: {sum(k for k, _ in fonts) / 1024:.1f} MiB"
                         + (f" ({listed})." if fonts else "."))
    if tic in shown and "Alarm Clock" in shown and shown[tic] > shown["Alarm Clock"]:
        font_kib = {n: sum(k for k, _ in memory[n]["rss_fonts"]) for n in (tic, "Alarm Clock")}
        notes.append(f"- Ticora's RSS with the window shown is "
                     f"{(shown[tic] - shown['Alarm Clock']) / 1024:.1f} MiB above Alarm Clock's. "
                     f"Font files take {font_kib[tic] / 1024:.1f} MiB of Ticora's and "
                     f"{font_kib['Alarm Clock'] / 1024:.1f} MiB of Alarm Clock's: Ticora's "
                     "captions are Chinese and are drawn from a CJK font, whose pages the "
                     "glyphs touch are mapped in, Alarm Clock's are Latin.")
    if alerts is not None:
        if silent:
            notes.append(f"- {silent} alert(s) showed the box but no sound reached the sink "
                         "within 1.2 s.")
        if clock["skipped"] or clock["doubled"]:
            notes.append(f"- Clock line: skipped seconds {clock['skipped'][:10]}, "
                         f"doubled {clock['doubled'][:10]}.")
        if clock["repeated_images"]:
            notes.append(f"- Clock line: {clock['repeated_images']} changes showed a "
                         "text already shown before.")
    return table, notes, {n: package_version(p) for n, p in
                          (("Qt", "libqt6core6"), ("GNOME Clocks", "gnome-clocks"),
                           ("Alarm Clock", "alarm-clock-applet"))}


METHOD = """\
How it is measured (all from outside the programs, on Xvfb with openbox, trayer, a D-Bus
session bus and PulseAudio with a null sink, as the end-to-end tests run):

- First window: from just before the program is started to the moment the X server reports
  the window manager's frame of its first window as mapped (MapNotify on the root window,
  timed by a watcher process of its own, tests/harness/xwatch.py). One untimed launch of
  each program first; then the programs take turns. Each is launched the same plain way.
- RSS: VmRSS summed over the program's process and its descendants, 5 s after the window
  appeared; "put away" is how each program's users do it: Ticora and GNOME Clocks are
  minimised (Ticora then hides in the tray), Alarm Clock's window is closed (it stays in
  the tray).
- Idle: CPU time (schedstat) and context switches (voluntary + involuntary, from
  /proc/PID/task/*/status) of all threads, over the stated time, starting 5 s after the
  window was put away. Armed: an alert set two hours ahead, the player prepared.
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
- Alarm timer: an alert whose box is not mapped within its due second counts as skipped;
  a second box during the same alert as doubled.
- Music loop: CPU time of the program while the box stays open and the two-second MP3
  loops; the share of 50 ms slices whose level is above -40 dBFS shows the loop keeps
  playing. The sink's monitor is recorded in 250 ms steps here rather than 10 ms: a
  recording in small steps drives the sink, and the program's stream with it, in small
  steps too (about 500 context switches a second instead of 110 while the music plays).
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
