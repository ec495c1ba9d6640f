// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <QTimer>

#include <sys/types.h>

#include <functional>
#include <memory>

namespace ticora {

// A program started beside this one, which this one never waits for. Its end is learnt from
// the event loop, through a process file descriptor, and it is reaped then; a child stuck in
// the kernel holds nothing up meanwhile.
class ChildProcess {
public:
    // Told, from the event loop, that the child has ended: finished if it exited with status 0,
    // not if it failed or was killed.
    using OnExit = std::function<void(bool finished)>;

    // Starts the executable with `input` as its standard input; the standard output and error
    // are this program's, and no other descriptor is handed down. Nothing if it could not be
    // started, errno saying why.
    static std::unique_ptr<ChildProcess> start(const QByteArray &executable, int input,
                                               OnExit onExit);
    // A child still running is killed, and left for the system to reap once this program ends.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Ends it at once, whatever it is doing, stopped or not. Its end is told as ever.
    void kill();
    bool running() const { return m_running; }
    pid_t pid() const { return m_pid; }

private:
    ChildProcess(pid_t pid, int pidFd, OnExit onExit);
    void reap();

    pid_t m_pid;
    int m_pidFd;
    bool m_running = true;
    bool m_finished = false;
    OnExit m_onExit;
    QSocketNotifier m_exit;
    // The end is told from the event loop's next pass, so that whoever is told may drop the
    // child at once.
    QTimer m_tellExit;
};

} // namespace ticora
