# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's windows as assistive technology reads them from the accessibility bus.

One reader process per program, run by the system's Python (it has the AT-SPI bindings) in the
session's environment, answers one JSON request per line: the whole tree of the program's
accessible objects, or an action on one of them.
"""
import json
import os
import re
import subprocess
import threading

from .processes import wait_for

READER = r"""
import json, sys, time, pyatspi

def children(acc):
    return [c for c in map(acc.getChildAtIndex, range(acc.childCount)) if c is not None]

def node(acc):
    try:
        x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        x = y = w = h = 0
    try:
        reading = acc.queryText()
        text = reading.getText(0, -1)
        selected = [list(reading.getSelection(i)) for i in range(reading.getNSelections())]
    except NotImplementedError:
        text, selected = None, []
    return {"role": acc.getRoleName(), "name": acc.name, "description": acc.description,
            "text": text, "selected": selected, "states": [pyatspi.stateToString(s) for s in acc.getState().getStates()],
            "extents": [x, y, w, h], "children": [node(c) for c in children(acc)]}

def applications(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    return [a for a in children(desktop) if a.get_process_id() == pid]

def find(acc, role, name):
    if acc.getRoleName() == role and acc.name == name:
        return acc
    for child in children(acc):
        found = find(child, role, name)
        if found is not None:
            return found
    return None

pid = int(sys.argv[1])
for line in sys.stdin:
    request = json.loads(line)
    try:
        apps = applications(pid)
        for app in apps:
            app.clear_cache()
        if request["op"] == "tree":
            answer = [node(c) for a in apps for c in children(a)]
        else:
            target = next((found for a in apps
                           if (found := find(a, request["role"], request["name"])) is not None),
                          None)
            if target is None:
                raise LookupError(f"no {request['role']} named {request['name']!r}")
            if request["op"] == "set_text":
                answer = target.queryEditableText().setTextContents(request["text"])
            elif request["op"] == "focus":
                answer = target.queryComponent().grabFocus()
            else:
                raise ValueError(request["op"])
        print(json.dumps({"answer": answer}), flush=True)
    except Exception as error:
        print(json.dumps({"error": f"{type(error).__name__}: {error}"}), flush=True)
"""


class Accessibility:
    """The accessibility bus's view of one program, by its process id."""

    def __init__(self, session, pid):
        self._proc = session.processes.start(
            ["/usr/bin/python3", "-c", READER, str(pid)], f"a11y-{pid}", session.env,
            session.log_dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._session = session

    def close(self):
        self._session.processes.stop(self._proc)
        self._proc.stdin.close()
        self._proc.stdout.close()

    def _ask(self, **request):
        self._proc.stdin.write((json.dumps(request) + "\n").encode())
        self._proc.stdin.flush()
        line = self._proc.stdout.readline()
        if not line:
            raise RuntimeError(f"the accessibility reader ended: "
                               f"{self._session.processes.log(f'a11y-{self._proc.pid}')}")
        reply = json.loads(line)
        if "error" in reply:
            raise LookupError(reply["error"])
        return reply["answer"]

    def tree(self):
        """The program's windows: trees of {role, name, description, text, selected (the
        [start, end) of each selection in text), states, extents (x, y, w, h on the screen),
        children}."""
        return self._ask(op="tree")

    def set_text(self, role, name, text):
        """Replaces an editable text's contents, as a screen reader's user can."""
        if not self._ask(op="set_text", role=role, name=name, text=text):
            raise AssertionError(f"the {role} {name!r} did not take the text")

    def wait_for_tree(self, predicate, timeout=10.0, what="the accessible tree"):
        return wait_for(lambda: predicate(self.tree()), timeout=timeout, what=what)


def find(nodes, role=None, name=None, state=None):
    """The first accessible object, depth first, with that role, name and state, else None."""
    for node in nodes:
        if role in (None, node["role"]) and name in (None, node["name"]) \
                and (state is None or state in node["states"]):
            return node
        found = find(node["children"], role, name, state)
        if found:
            return found
    return None


def find_all(nodes, role=None):
    for node in nodes:
        if role in (None, node["role"]):
            yield node
        yield from find_all(node["children"], role)


LISTENER = r"""
import json, sys, pyatspi

# The top-level window that holds acc: the application's child on its way up.
def window_of(acc):
    while acc is not None and acc.parent is not None \
            and acc.parent.getRole() != pyatspi.ROLE_APPLICATION:
        acc = acc.parent
    return acc

def texts(acc, depth=0):
    found = [acc.name] if acc.getRole() == pyatspi.ROLE_LABEL and acc.name else []
    if depth < 8:
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                found += texts(child, depth + 1)
    return found

def on_event(event):
    source = event.source
    try:
        if source.get_process_id() != pid:
            return
        kind = str(event.type)
        if kind.startswith("object:state-changed:focused") and not event.detail1:
            return
        window = window_of(source)
        print(json.dumps({"type": kind, "role": source.getRoleName(), "name": source.name,
                          "window": window.name if window else None,
                          "window_role": window.getRoleName() if window else None,
                          "texts": texts(source) if kind.startswith("window:") else []}),
              flush=True)
    except Exception as error:
        print(json.dumps({"type": "error", "error": str(error)}), flush=True)

pid = int(sys.argv[1])
pyatspi.Registry.registerEventListener(on_event, *sys.argv[2:])
print(json.dumps({"type": "listening"}), flush=True)
pyatspi.Registry.start()
"""


class Announcements:
    """What a screen reader is told about one program as it happens: the windows that become
    active, with the labels they hold, and every move of the keyboard focus."""

    def __init__(self, session, pid):
        self._session = session
        self._name = f"a11y-events-{pid}"
        kinds = ["window:activate", "object:state-changed:focused"]
        self._proc = session.processes.start(
            ["/usr/bin/python3", "-c", LISTENER, str(pid), *kinds], self._name, session.env,
            session.log_dir, stdout=subprocess.PIPE)
        self.events = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        wait_for(lambda: self.events or not self._reader.is_alive(), timeout=15,
                 what="the accessibility event listener")
        if not self.events:
            raise RuntimeError(f"the event listener ended: {session.processes.log(self._name)}")

    def _read(self):
        for line in self._proc.stdout:
            self.events.append(json.loads(line))

    def close(self):
        self._session.processes.stop(self._proc)
        self._reader.join(timeout=5)
        self._proc.stdout.close()

    def mark(self):
        """A point in the stream of events, to look only at what comes after it."""
        return len(self.events)

    def wait_for(self, predicate, since=0, timeout=10.0, what="an accessibility event"):
        """The first event from since on for which predicate holds."""
        return wait_for(lambda: next((e for e in self.events[since:] if predicate(e)), None),
                        timeout=timeout, what=what)

    def focus(self, since=0):
        """The last focus event from since on, or None."""
        focused = [e for e in self.events[since:] if e["type"].endswith(":focused")]
        return focused[-1] if focused else None


# Counts the changes of one object's name straight off the accessibility bus, with no call
# back to the program per change, so that it keeps up with a clock line changing every few
# milliseconds. A read is a call to the program like any other: its answer comes after every
# change the program announced before answering, so each read pairs a name with the exact
# count of changes up to it.
NAME_COUNTER = r"""
import json, sys
import dbus, dbus.bus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
pid, prefix = int(sys.argv[1]), sys.argv[2]
address = dbus.SessionBus().call_blocking("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                          "GetAddress", "", [])
bus = dbus.bus.BusConnection(address)
daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
NAME_CHANGE = "object:property-change:accessible-name"
count, counted, verdicts = 0, None, {}

def name_of(sender, path):
    return str(bus.call_blocking(sender, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                                 ["org.a11y.atspi.Accessible", "Name"]))

def changed(kind, *_args, sender=None, path=None):
    global count, counted
    if kind != "accessible-name":
        return
    if counted is None and (sender, path) not in verdicts:
        # Told once for each object that announces a change: is it the one to count?
        try:
            verdicts[sender, path] = (
                daemon.GetConnectionUnixProcessID(sender) == pid
                and name_of(sender, path).startswith(prefix))
        except dbus.DBusException:
            verdicts[sender, path] = False
        if verdicts[sender, path]:
            counted = (sender, path)
            print(json.dumps({"found": name_of(sender, path)}), flush=True)
    if (sender, path) == counted:
        count += 1

def read(channel, _condition):
    if not channel.readline():
        loop.quit()
        return False
    if counted is None:
        print(json.dumps({"error": "no change seen yet"}), flush=True)
        return True
    bus.call_async(*counted, "org.freedesktop.DBus.Properties", "Get", "ss",
                   ["org.a11y.atspi.Accessible", "Name"],
                   lambda name: print(json.dumps({"name": str(name), "count": count}),
                                      flush=True),
                   lambda error: print(json.dumps({"error": str(error)}), flush=True))
    return True

bus.add_signal_receiver(changed, "PropertyChange", "org.a11y.atspi.Event.Object",
                        sender_keyword="sender", path_keyword="path")
# Programs tell the bus only what some listener has asked for.
bus.call_blocking("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                  "org.a11y.atspi.Registry", "RegisterEvent", "sass", [NAME_CHANGE, [], ""])
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, read)
print(json.dumps({"listening": True}), flush=True)
loop = GLib.MainLoop()
loop.run()
"""


class NameChanges:
    """The changes of the name of one of a program's objects (the first whose name begins
    with prefix to change), counted as the program announces them."""

    def __init__(self, session, pid, prefix):
        self._session = session
        self._name = f"a11y-names-{pid}"
        self._proc = session.processes.start(
            ["/usr/bin/python3", "-c", NAME_COUNTER, str(pid), prefix], self._name,
            session.env, session.log_dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._lines = []
        self._ready = threading.Condition()
        threading.Thread(target=self._take, daemon=True).start()
        self._next(lambda line: "listening" in line, 15, "the name listener")
        self._next(lambda line: "found" in line, 30, f"a change of a name beginning {prefix!r}")

    def _take(self):
        for line in self._proc.stdout:
            with self._ready:
                self._lines.append(json.loads(line))
                self._ready.notify_all()
        with self._ready:
            self._lines.append({"error": "the name listener ended: "
                                + self._session.processes.log(self._name)})
            self._ready.notify_all()

    def _next(self, predicate, timeout, what):
        with self._ready:
            if not self._ready.wait_for(lambda: self._lines, timeout=timeout):
                raise AssertionError(f"timed out after {timeout}s waiting for {what}")
            line = self._lines.pop(0)
        if "error" in line or not predicate(line):
            raise AssertionError(f"{what}: {line}")
        return line

    def read(self, timeout=60.0):
        """(the name now, how many changes the program announced up to it)."""
        self._proc.stdin.write(b"read\n")
        self._proc.stdin.flush()
        line = self._next(lambda line: "name" in line, timeout, "a read of the name")
        return line["name"], line["count"]

    def close(self):
        self._session.processes.stop(self._proc)
        self._proc.stdin.close()
        self._proc.stdout.close()


# Orca as it is, but for its debug log, which it writes in blocks: line by line, so that what
# it says can be read as it says it.
LINE_BUFFERED_ORCA = r"""
import builtins, runpy, sys
log = sys.argv[1]
plain_open = builtins.open
def line_buffered_log(file, mode="r", *args, **kwargs):
    if file == log:
        return plain_open(file, mode, buffering=1)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_buffered_log
sys.argv = ["orca", "--replace", "--debug-file", log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


class ScreenReader:
    """Orca, Debian's screen reader, in the session, its speech written to its debug log
    instead of a speech server: what a blind user of the session would hear."""

    SPOKEN = re.compile(r" - SPEECH OUTPUT: '(.*)' ?\{")

    def __init__(self, session):
        self._session = session
        self.path = os.path.join(session.home, "orca-debug.out")
        self._proc = session.processes.start(
            ["/usr/bin/python3", "-c", LINE_BUFFERED_ORCA, self.path], "orca", session.env,
            session.log_dir)
        self.wait_for(lambda said: "Screen reader on." in said, timeout=30,
                      what="Orca to start")

    def close(self):
        self._session.processes.stop(self._proc)

    def said(self):
        """Everything spoken so far, one utterance an item."""
        try:
            with open(self.path, errors="replace") as f:
                return [m.group(1) for line in f if (m := self.SPOKEN.search(line))]
        except FileNotFoundError:
            return []

    def mark(self):
        return len(self.said())

    def wait_for(self, predicate, since=0, timeout=10.0, what="the screen reader to speak"):
        """Waits until predicate holds for the utterances from since on, and returns them."""
        def heard():
            said = self.said()[since:]
            return said if predicate(said) else None
        try:
            return wait_for(heard, timeout=timeout, what=what)
        except AssertionError as error:
            raise AssertionError(f"{error}; it said {self.said()[since:]}\n"
                                 f"{self._session.processes.log('orca')}") from None
