// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace ticora {

std::unique_ptr<ChildProcess> ChildProcess::start(const QByteArray &executable, int input,
                                                  OnExit onExit)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with every signal at its default and none blocked, whatever this
    // program or the thread that starts it has set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    QByteArray name = executable.mid(executable.lastIndexOf('/') + 1);
    char *argv[] = {name.data(), nullptr};
    pid_t pid = 0;
    const int error
        = posix_spawn(&pid, executable.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return nullptr;
    }
    // Opened before anyone reaps the child, so the number cannot have passed to another. (The
    // system call itself: Debian 12's C library declares its wrapper without C linkage.)
    const auto pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0) {
        const int why = errno;
        ::kill(pid, SIGKILL);
        errno = why;
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pidFd, std::move(onExit)));
}

ChildProcess::ChildProcess(pid_t pid, int pidFd, OnExit onExit)
    : m_pid(pid)
    , m_pidFd(pidFd)
    , m_onExit(std::move(onExit))
    , m_exit(pidFd, QSocketNotifier::Read)
{
    QObject::connect(&m_exit, &QSocketNotifier::activated, &m_exit, [this] { reap(); });
    m_tellExit.setSingleShot(true);
    QObject::connect(&m_tellExit, &QTimer::timeout, &m_tellExit, [this] { m_onExit(m_finished); });
}

ChildProcess::~ChildProcess()
{
    m_exit.setEnabled(false);
    kill();
    close(m_pidFd);
}

void ChildProcess::kill()
{
    if (m_running)
        syscall(SYS_pidfd_send_signal, m_pidFd, SIGKILL, nullptr, 0);
}

void ChildProcess::reap()
{
    siginfo_t info{};
    const int waited = waitid(P_PIDFD, id_t(m_pidFd), &info, WEXITED | WNOHANG);
    if ((waited != 0 && errno == EINTR) || (waited == 0 && info.si_pid == 0))
        return;
    // Reaped by someone else (waited != 0) it has ended all the same, how is not known.
    m_running = false;
    m_exit.setEnabled(false);
    const bool finished = waited == 0 && info.si_code == CLD_EXITED && info.si_status == 0;
    m_finished = finished;
    m_tellExit.start(0);
}

} // namespace ticora
