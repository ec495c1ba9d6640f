#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader is told about one program, for a11y.Announcements: a JSON line for each
event of the kinds named, once {"ready": true} says it listens.

    a11y_events.py PID KIND...
"""
import json
import sys

import pyatspi
from roles import role_of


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
        print(json.dumps({"type": kind, "role": role_of(source), "name": source.name,
                          "window": window.name if window else None,
                          "window_role": role_of(window) if window else None,
                          "texts": texts(source) if kind.startswith("window:") else []}),
              flush=True)
    except Exception as error:
        print(json.dumps({"type": "error", "error": str(error)}), flush=True)


pid = int(sys.argv[1])
pyatspi.Registry.registerEventListener(on_event, *sys.argv[2:])
print(json.dumps({"ready": True}), flush=True)
pyatspi.Registry.start()
