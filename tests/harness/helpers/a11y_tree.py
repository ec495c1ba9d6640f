#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""The accessibility bus's view of one program, for a11y.Accessibility: answers one JSON request
a line, {"op": "tree"} with the whole tree of the program's accessible objects, or
{"op": "set_text" | "focus", "role", "name", ...} with an action on one of them.

    a11y_tree.py PID
"""
import json
import sys

import pyatspi
from roles import role_of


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
    return {"role": role_of(acc), "name": acc.name, "description": acc.description,
            "text": text, "selected": selected,
            "states": [pyatspi.stateToString(s) for s in acc.getState().getStates()],
            "extents": [x, y, w, h], "children": [node(c) for c in children(acc)]}


def applications(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    # The list of applications is kept up to date by events this helper does not listen to
    # (AT-SPI 2.56 and later): read afresh.
    desktop.clear_cache()
    return [a for a in children(desktop) if a.get_process_id() == pid]


def find(acc, role, name):
    if role_of(acc) == role and acc.name == name:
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
