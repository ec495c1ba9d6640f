// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"

#include "player/spawn_apart.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ticora {

std::unique_ptr<ChildProcess> ChildProcess::start(const QByteArray &executable, int input,
                                                  int errors, OnExit onExit)
{
    // argv[0] is the part after the last slash: "/opt/x/player" gives "player"; with no slash
    // lastIndexOf gives -1 and the whole name stays.
    QByteArray name = executable.mid(executable.lastIndexOf('/') + 1);
    // argv points into name's buffer, so name must live until the spawn returns.
    char *argv[] = {name.data(), nullptr};
    const auto spawned
        = player::spawnApart(executable.constData(), argv, environ, {input, -1, errors});
    if (!spawned)
        return nullptr;
    return std::unique_ptr<ChildProcess>(
        new ChildProcess(spawned->pid, spawned->pidFd, std::move(onExit)));
}

ChildProcess::ChildProcess(pid_t pid, int pidFd, OnExit onExit)
    : m_pid(pid)
    , m_pidFd(pidFd)
    , m_onExit(std::move(onExit))
    , m_exit(pidFd, QSocketNotifier::Read)
{
    // The process descriptor turns readable once the child ends, and reap() then collects it.
    QObject::connect(&m_exit, &QSocketNotifier::activated, &m_exit, [this] { reap(); });
    m_tellExit.setSingleShot(true);
    QObject::connect(&m_tellExit, &QTimer::timeout, &m_tellExit, [this] { m_onExit(m_status); });
}

ChildProcess::~ChildProcess()
{
    // Disabled first, so that no reap() runs on a descriptor that is being closed.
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
    // An interrupted wait, or WNOHANG finding the child not yet ended (si_pid left 0), changes
    // nothing; the next notification tries again.
    if ((waited != 0 && errno == EINTR) || (waited == 0 && info.si_pid == 0))
        return;
    // Reaped by someone else (waited != 0) it has ended all the same, how is not known.
    m_running = false;
    m_exit.setEnabled(false);
    // A child that called exit(3) gives 3; one ended by SIGKILL has si_code CLD_KILLED and gets
    // killedStatus, -1.
    m_status = waited == 0 && info.si_code == CLD_EXITED ? info.si_status : killedStatus;
    m_tellExit.start(0);
}

} // namespace ticora
