# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starting and ending the processes of a test, so that none outlives it.

Every child runs in a process group of its own and is ended by its group, so that whatever it
forked goes with it. A watchdog process, started once per test process in a session of its own,
is told each group while it runs; when the test process dies, even by SIGKILL, the watchdog's end
of the pipe closes and it ends every group it still knows (helpers/watchdog.py).
"""
import atexit
import os
import signal
import subprocess
import threading
import time
import weakref

from .helpers.client import helper_argv

STOP_GRACE = 3.0


def wait_for(predicate, timeout=10.0, interval=0.05, what="condition"):
    """Polls until predicate() returns something truthy, and returns it."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def until(moment):
    """Waits for a time.time() to come."""
    wait_for(lambda: time.time() >= moment, timeout=max(0.0, moment - time.time()) + 5,
             interval=0.01, what=f"{moment:.2f}")


class _Watchdog:
    def __init__(self):
        self._lock = threading.Lock()
        self._pipe = self._process = None

    def _tell(self, line):
        with self._lock:
            if self._pipe is None:
                read_end, write_end = os.pipe()
                # Kept, so that it is not taken for a child forgotten: it outlives the tests.
                self._process = subprocess.Popen(
                    helper_argv("watchdog.py"), stdin=read_end,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                    start_new_session=True, close_fds=True)
                os.close(read_end)
                self._pipe = os.fdopen(write_end, "w", buffering=1)
            self._pipe.write(line + "\n")

    def watch(self, group):
        self._tell(f"+{group}")

    def forget(self, group):
        self._tell(f"-{group}")


_watchdog = _Watchdog()
_live = weakref.WeakSet()


class Processes:
    """The processes one session has started, ended in reverse order by stop_all()."""

    def __init__(self):
        self._running = []
        self._logs = {}
        _live.add(self)

    def start(self, argv, name, env, log_dir, stdout=None, stderr=None, **popen_kwargs):
        """Starts argv in a process group of its own, its output appended to <log_dir>/<name>.log
        (stdout and stderr elsewhere if given)."""
        path = os.path.join(log_dir, f"{name}.log")
        self._logs[name] = path
        popen_kwargs.setdefault("stdin", subprocess.DEVNULL)
        # The child keeps its own copy of the log's descriptor; ours closes at once.
        with open(path, "ab") as log:
            proc = subprocess.Popen(argv, env=env, stdout=log if stdout is None else stdout,
                                    stderr=log if stderr is None else stderr,
                                    start_new_session=True, **popen_kwargs)
        _watchdog.watch(proc.pid)
        proc.name = name
        self._running.append(proc)
        return proc

    def run(self, argv, env, timeout=10.0, check=True):
        """Runs a short command to its end and returns its CompletedProcess (text output); its
        group is ended if it overruns. check: raise RuntimeError on a non-zero status."""
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True)
        _watchdog.watch(proc.pid)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            _end_group(proc)
            raise RuntimeError(f"{' '.join(argv)} did not end within {timeout}s")
        finally:
            _watchdog.forget(proc.pid)
        if check and proc.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} ended with status {proc.returncode}: "
                               f"{err.strip()}")
        return subprocess.CompletedProcess(argv, proc.returncode, out, err)

    def stop(self, proc):
        """SIGTERM to the process's group, SIGKILL to what is left of it after STOP_GRACE."""
        if proc in self._running:
            self._running.remove(proc)
        _end_group(proc)
        _watchdog.forget(proc.pid)

    def names(self):
        """The names of the processes started, running or not."""
        return set(self._logs)

    def stop_all(self):
        for proc in reversed(list(self._running)):
            self.stop(proc)

    def log(self, name):
        try:
            with open(self._logs[name], errors="replace") as f:
                return f.read()
        except (KeyError, FileNotFoundError):
            return ""

    def logs(self):
        """Every log, each under its name."""
        return "".join(f"----- {name} -----\n{self.log(name)}\n" for name in self._logs)


def _end_group(proc):
    if proc.returncode is None:
        _signal_group(proc.pid, signal.SIGTERM)
        _until_exited(proc, STOP_GRACE)
    # The leader is not reaped yet, so its group id cannot have been given to anyone else.
    _signal_group(proc.pid, signal.SIGKILL)
    proc.wait()


def _until_exited(proc, timeout):
    """Waits for the process to exit without reaping it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                return
        except ChildProcessError:
            return
        time.sleep(0.02)


def _signal_group(group, sig):
    try:
        os.killpg(group, sig)
    except (ProcessLookupError, PermissionError):
        pass


def _stop_everything():
    for processes in list(_live):
        processes.stop_all()


def _on_sigterm(signum, frame):
    _stop_everything()
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


atexit.register(_stop_everything)
# SIGINT already unwinds as KeyboardInterrupt, through the desktops' __exit__ and atexit.
if (threading.current_thread() is threading.main_thread()
        and signal.getsignal(signal.SIGTERM) is signal.SIG_DFL):
    signal.signal(signal.SIGTERM, _on_sigterm)
