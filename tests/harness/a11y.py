"""The program's windows as assistive technology reads them from the accessibility bus.

One reader process per program, run by the system's Python (it has the AT-SPI bindings) in the
session's environment, answers one JSON request per line: the whole tree of the program's
accessible objects, or an action on one of them.
"""
import json
import subprocess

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
        text = acc.queryText().getText(0, -1)
    except NotImplementedError:
        text = None
    return {"role": acc.getRoleName(), "name": acc.name, "description": acc.description,
            "text": text, "states": [pyatspi.stateToString(s) for s in acc.getState().getStates()],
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
        """The program's windows: trees of {role, name, description, text, states, extents
        (x, y, w, h on the screen), children}."""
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
