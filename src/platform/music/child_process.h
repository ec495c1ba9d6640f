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
    // Called from the event loop once the child has ended: its exit status, or killedStatus if a
    // signal ended it (or how it ended is not known).
    using OnExit = std::function<void(int status)>;
    static constexpr int killedStatus = -1;

    // Starts the executable in a session of its own, with `input` as its standard input,
    // /dev/null as its standard output and `errors` as its standard error, and no other
    // descriptor: it has no terminal to read, write or push input into, whatever this program
    // was started from. Nothing if it could not be started, errno saying why.
    static std::unique_ptr<ChildProcess> start(const QByteArray &executable, int input, int errors,
                                               OnExit onExit);
    // A child still running is killed, and left for the system to reap once this program ends.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Ends it at once, whatever it is doing, stopped or not. Its end is reported as ever.
    void kill();
    bool running() const { return m_running; }
    pid_t pid() const { return m_pid; }

private:
    ChildProcess(pid_t pid, int pidFd, OnExit onExit);
    void reap();

    pid_t m_pid;
    int m_pidFd;
    bool m_running = true;
    int m_status = killedStatus;
    OnExit m_onExit;
    QSocketNotifier m_exit;
    // The end is reported from the event loop's next pass, so that whoever hears of it may drop the
    // child at once.
    QTimer m_tellExit;
};

} // namespace ticora
