#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Orca as it is, but for its debug log, which it writes in blocks: line by line, so that what
it says can be read as it says it. Not named orca.py: run as a script, its folder comes first
on the module path, and Orca's own "import orca" would find this file.

    line_buffered_orca.py LOG
"""
import builtins
import runpy
import sys

log = sys.argv[1]
plain_open = builtins.open


def line_buffered_log(file, mode="r", *args, **kwargs):
    if file == log:
        return plain_open(file, mode, buffering=1)
    return plain_open(file, mode, *args, **kwargs)


builtins.open = line_buffered_log
sys.argv = ["orca", "--replace", "--debug-file", log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
