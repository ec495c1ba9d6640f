# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a running program costs the machine, read from outside it: memory, CPU time and
wake-ups, over the program's process and every process it started.

psutil finds the processes and their memory. CPU time and context switches are read per
thread from /proc, as psutil has neither at that grain: it gives CPU time in clock ticks
(10 ms, where a program at rest spends a few ms a minute) and the context switches of the
main thread alone.
"""
import os
import re
import time

import psutil

FONT_FILES = (".ttf", ".ttc", ".otf", ".pcf", ".pcf.gz")
ROLLUP_FIELD = re.compile(r"^(\w+):\s+(\d+) kB$", re.MULTILINE)
SWITCHES = re.compile(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)")


def processes(pid):
    """The process and all its descendants that are still alive."""
    try:
        top = psutil.Process(pid)
        return [top, *top.children(recursive=True)]
    except psutil.NoSuchProcess:
        return []


def rss_kib(pid, descendants=True):
    """The resident memory of the process and, unless told not to, its descendants, in KiB."""
    total = 0
    for process in processes(pid) if descendants else processes(pid)[:1]:
        try:
            total += process.memory_info().rss
        except psutil.NoSuchProcess:
            pass
    return total // 1024


def memory_kib(pid):
    """{"rss", "pss", "private"} of the process and its descendants, in KiB. PSS counts each
    shared page as the share of it each process mapping it bears; private memory is what no
    other process maps."""
    totals = {"rss": 0, "pss": 0, "private": 0}
    for process in processes(pid):
        try:
            with open(f"/proc/{process.pid}/smaps_rollup") as f:
                kib = {m[1]: int(m[2]) for m in ROLLUP_FIELD.finditer(f.read())}
        except OSError:
            continue  # ended meanwhile
        totals["rss"] += kib["Rss"]
        totals["pss"] += kib["Pss"]
        totals["private"] += kib["Private_Clean"] + kib["Private_Dirty"]
    return totals


def rss_per_file(pid):
    """{file name: KiB} of the process's resident memory by what it maps; "[anon]" for
    anonymous memory, "[heap]", "[stack]" and the like as the kernel names them."""
    totals = {}
    try:
        maps = psutil.Process(pid).memory_maps(grouped=True)
    except (psutil.NoSuchProcess, psutil.AccessDenied):
        return totals
    for mapping in maps:
        name = os.path.basename(mapping.path) if mapping.path else "[anon]"
        totals[name] = totals.get(name, 0) + mapping.rss // 1024
    return totals


def largest_rss(pid, top=5):
    """The mappings that make up most of the process's RSS: [(KiB, file)], largest first."""
    return sorted(((kib, name) for name, kib in rss_per_file(pid).items()), reverse=True)[:top]


def font_rss(pid):
    """The RSS of the font files the process has mapped: [(KiB, file)], largest first."""
    return sorted(((kib, name) for name, kib in rss_per_file(pid).items()
                   if name.lower().endswith(FONT_FILES)), reverse=True)


def thread_counters(pid):
    """{(process, thread): (CPU seconds, context switches)} for every thread of the process and
    its descendants."""
    counters = {}
    for process in processes(pid):
        try:
            threads = process.threads()
        except psutil.NoSuchProcess:
            continue
        for thread in threads:
            task = f"/proc/{process.pid}/task/{thread.id}"
            try:
                with open(f"{task}/schedstat") as f:
                    cpu_ns = int(f.read().split()[0])
                with open(f"{task}/status") as f:
                    switches = sum(map(int, SWITCHES.findall(f.read())))
            except (OSError, ValueError, IndexError):
                continue  # ended meanwhile
            counters[(process.pid, thread.id)] = (cpu_ns / 1e9, switches)
    return counters


def measure_usage(pid, seconds, every=0.5):
    """CPU seconds and wake-ups (context switches a second) of all the program's threads over
    that time: {"cpu_s", "wakeups", "seconds"}. The threads are looked at every half second,
    so that one that ends meanwhile still counts with what it did up to then."""
    first = thread_counters(pid)
    last = dict(first)
    start = time.monotonic()
    while (left := start + seconds - time.monotonic()) > 0:
        time.sleep(min(every, left))
        last.update(thread_counters(pid))
    elapsed = time.monotonic() - start
    cpu = sum(c - first.get(k, (0, 0))[0] for k, (c, _) in last.items())
    switches = sum(n - first.get(k, (0, 0))[1] for k, (_, n) in last.items())
    return {"cpu_s": cpu, "wakeups": switches / elapsed, "seconds": elapsed}
