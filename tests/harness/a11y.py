# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's windows as assistive technology reads them from the accessibility bus.

The bus is read by helper programs of the harness (helpers/a11y_*.py), run by the system's
Python, which has the AT-SPI bindings, in the session's environment.
"""
import os
import re

from .helpers.client import Helper, helper_argv
from .processes import wait_for



class Accessibility:
    """The accessibility bus's view of one program, by its process id."""

    def __init__(self, session, pid):
        self._reader = Helper(session, f"a11y-{pid}", "a11y_tree.py", pid, requests=True)

    def close(self):
        self._reader.close()

    def _ask(self, **request):
        reply = self._reader.ask(**request)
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




class Announcements:
    """What a screen reader is told about one program as it happens: the windows that become
    active, with the labels they hold, and every move of the keyboard focus."""

    def __init__(self, session, pid):
        kinds = ["window:activate", "object:state-changed:focused"]
        self._listener = Helper(session, f"a11y-events-{pid}", "a11y_events.py", pid, *kinds,
                                ready=15)
        self.events = self._listener.lines

    def close(self):
        self._listener.close()

    def mark(self):
        """A point in the stream of events, to look only at what comes after it."""
        return len(self.events)

    def wait_for(self, predicate, since=0, timeout=10.0, what="an accessibility event"):
        """The first event from since on for which predicate holds."""
        return self._listener.expect(predicate, since, timeout, what)

    def focus(self, since=0):
        """The last focus event from since on, or None."""
        focused = [e for e in self.events[since:] if e["type"].endswith(":focused")]
        return focused[-1] if focused else None




class NameChanges:
    """The changes of the name of one of a program's objects (the first whose name begins
    with prefix to change), counted as the program announces them."""

    def __init__(self, session, pid, prefix):
        self._counter = Helper(session, f"a11y-names-{pid}", "a11y_names.py", pid, prefix,
                               ready=15, requests=True)
        self._next("found", 30, f"a change of a name beginning {prefix!r}")

    def _next(self, key, timeout, what):
        line = self._counter.take(timeout, what)
        if "error" in line or key not in line:
            raise AssertionError(f"{what}: {line}")
        return line

    def read(self, timeout=60.0):
        """(the name now, how many changes the program announced up to it)."""
        self._counter.send(op="read")
        line = self._next("name", timeout, "a read of the name")
        return line["name"], line["count"]

    def close(self):
        self._counter.close()




class ScreenReader:
    """Orca, Debian's screen reader, in the session, its speech written to its debug log
    instead of a speech server: what a blind user of the session would hear."""

    SPOKEN = re.compile(r" - SPEECH OUTPUT: '(.*)' ?\{")

    @staticmethod
    def role(name):
        """What the screen reader says for a role ("push button"): the name the installed AT-SPI
        shows for it, which may not be the name its meaning has (2.56 shows "button")."""
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        return Atspi.role_get_name(getattr(Atspi.Role, name.upper().replace(" ", "_")))

    def __init__(self, session):
        self._session = session
        self.path = os.path.join(session.home, "orca-debug.out")
        # Orca, its debug log written line by line, so that what it says can be read as it says
        # it.
        self._proc = session.processes.start(helper_argv("line_buffered_orca.py", self.path), "orca",
                                             session.env, session.log_dir)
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
