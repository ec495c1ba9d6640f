# SPDX-FileCopyrightText: 2026 Orvelle
# SPDX-License-Identifier: GPL-3.0-or-later
"""A sound server slow to answer, as a Bluetooth headset waking from suspend or a machine
under load makes it: a socket in front of the session's own that takes each connection only a
while after it came."""
import os
import select
import socket
import threading
import time


class SlowServer:
    """A socket in front of the session's sound server that takes each connection only
    `delay` seconds after it came, and from then on passes everything on both ways: a server
    slow to answer. Its clients' connect() returns at once, as the kernel queues them, but
    what they send is answered only once the connection is taken; `accepted` holds the
    time.monotonic() of each taking."""

    def __init__(self, path, upstream):
        self.path, self.upstream = path, upstream
        self.delay = 0.0
        self.accepted = []
        self._done = threading.Event()
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(path)
        self._listener.listen(16)
        self._relays = []
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while not self._done.is_set():
            if not select.select([self._listener], [], [], 0.1)[0]:
                continue
            # One that came while another waited its turn is taken as coming only now: it
            # waits longer, never less.
            came = time.monotonic()
            if self._done.wait(max(0.0, came + self.delay - time.monotonic())):
                return
            client, _ = self._listener.accept()
            self.accepted.append(time.monotonic())
            relay = threading.Thread(target=self._relay, args=(client,), daemon=True)
            self._relays.append(relay)
            relay.start()

    def _relay(self, client):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        ends = {client: server, server: client}
        try:
            server.connect(self.upstream)
            while not self._done.is_set():
                for end in select.select(list(ends), [], [], 0.1)[0]:
                    data = end.recv(1 << 16)
                    if not data:
                        return
                    ends[end].sendall(data)
        except OSError:  # either side gone
            pass
        finally:
            client.close()
            server.close()

    def taken_before(self, moment):
        """When the last connection taken at or before that time.monotonic() was taken, or
        None."""
        taken = [t for t in list(self.accepted) if t <= moment]
        return taken[-1] if taken else None

    def stop(self):
        self._done.set()
        self._thread.join()
        for relay in self._relays:
            relay.join()
        self._listener.close()
        os.unlink(self.path)
