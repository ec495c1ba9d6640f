# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Running the harness's helper programs, and talking to them in JSON lines: a request is one
JSON object on a line of the helper's standard input; the helper answers, or tells what it
sees, one JSON object a line on its standard output, and every line is kept, in order, as it
comes."""
import json
import os
import subprocess
import sys
import threading
import time

HELPERS = os.path.dirname(os.path.abspath(__file__))
# The folder that holds the harness package, for helpers that import it.
HARNESS_ROOT = os.path.dirname(os.path.dirname(HELPERS))
# The system's Python: AT-SPI, GTK, D-Bus and python-xlib are Debian's packages.
PYTHON = "/usr/bin/python3"


def helper_argv(script, *args):
    """The command line that runs a helper program."""
    return [PYTHON, os.path.join(HELPERS, script), *map(str, args)]


class Helper:
    """A helper program, started in the session's environment with its output logged under
    name. script: a helper script's name, or a list, the command line of a program that talks
    the same way. ready: it says {"ready": true} first, once it is ready, which the constructor
    waits for; requests: it reads requests."""

    def __init__(self, session, name, script, *args, env=None, ready=None, requests=False):
        self._session = session
        self.name = name
        env = dict(env or session.env, PYTHONPATH=HARNESS_ROOT)
        self._proc = session.processes.start(
            script if isinstance(script, list) else helper_argv(script, *args), name, env,
            session.log_dir,
            stdin=subprocess.PIPE if requests else subprocess.DEVNULL, stdout=subprocess.PIPE)
        self.pid = self._proc.pid
        self.lines = []
        self._taken = 0
        self._ended = False
        self._cond = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        if ready is not None:
            try:
                said = self.take(ready, f"{name} to be ready")
            except (AssertionError, RuntimeError):
                self.close()
                raise
            if "ready" not in said:
                self.close()
                raise RuntimeError(f"{name} said {said} before it was ready: {self.log()}")
            with self._cond:
                del self.lines[0]
                self._taken = 0

    def _read(self):
        for line in self._proc.stdout:
            try:
                said = json.loads(line)
            except ValueError:  # not the helper's own: a library's chatter
                print(f"{self.name}: {line.decode(errors='replace')}", end="", file=sys.stderr)
                continue
            with self._cond:
                self.lines.append(said)
                self._cond.notify_all()
        with self._cond:
            self._ended = True
            self._cond.notify_all()

    def log(self):
        return self._session.processes.log(self.name)

    def exited(self):
        return self._proc.poll() is not None

    def send(self, **request):
        self.send_line(json.dumps(request))

    def send_line(self, line):
        """A request as it is, for a helper that reads plain lines."""
        self._proc.stdin.write((line + "\n").encode())
        self._proc.stdin.flush()

    def take(self, timeout, what):
        """The next line not yet taken, waiting at most timeout seconds (None: as long as it
        takes) for it."""
        with self._cond:
            if not self._cond.wait_for(lambda: self._taken < len(self.lines) or self._ended,
                                       timeout):
                raise AssertionError(f"timed out after {timeout}s waiting for {what}")
            if self._taken == len(self.lines):
                raise RuntimeError(f"{self.name} ended, waiting for {what}: {self.log()}")
            self._taken += 1
            return self.lines[self._taken - 1]

    def ask(self, timeout=None, what="an answer", **request):
        """Sends a request and takes the line that answers it."""
        self.send(**request)
        return self.take(timeout, what)

    def first(self, predicate, since=0, timeout=0.0):
        """The first line from the since-th on for which predicate holds, waiting at most
        timeout seconds for it to come; None if none did."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                # All of them again each time: whether a line answers may change with time.
                for line in self.lines[since:]:
                    if predicate(line):
                        return line
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self._ended:
                    return None
                self._cond.wait(remaining)

    def expect(self, predicate, since=0, timeout=10.0, what="a line from the helper"):
        """As first(), but a line that does not come is an error."""
        line = self.first(predicate, since, timeout)
        if line is None:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        return line

    def close(self):
        if self._proc.returncode is None:
            self._session.processes.stop(self._proc)
        self._reader.join(timeout=5)
        for stream in (self._proc.stdin, self._proc.stdout):
            if stream is not None:
                stream.close()
