// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spawn_apart.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace ticora::player {

namespace {

// Gives the child descriptor `as` a copy of fd or, when fd is negative, /dev/null opened with
// mode, so each of its three standard streams is open.
void addStream(posix_spawn_file_actions_t *actions, int fd, int as, int mode)
{
    if (fd >= 0)
        posix_spawn_file_actions_adddup2(actions, fd, as);
    else
        posix_spawn_file_actions_addopen(actions, as, "/dev/null", mode, 0);
}

} // namespace

std::optional<Spawned> spawnApart(const char *executable, char *const argv[],
                                  char *const environment[], StandardStreams streams)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    addStream(&actions, streams.input, STDIN_FILENO, O_RDONLY);
    addStream(&actions, streams.output, STDOUT_FILENO, O_WRONLY);
    addStream(&actions, streams.errors, STDERR_FILENO, O_WRONLY);
    // The child gets no descriptor of this process beyond its standard streams.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The child starts with no signal blocked and every signal at its default action, whatever
    // this process had; POSIX_SPAWN_SETSID also puts it in a session of its own.
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    Spawned spawned;
    const int error
        = posix_spawn(&spawned.pid, executable, &actions, &attributes, argv, environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn() returns its error rather than setting errno, so it is put there for the
    // caller.
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    // The system call itself: Debian 12's C library declares its wrapper without C linkage.
    spawned.pidFd = int(syscall(SYS_pidfd_open, spawned.pid, 0));
    // A child with no pidfd cannot be watched, so it is killed; errno is saved first, since kill()
    // may change it.
    if (spawned.pidFd < 0) {
        const int why = errno;
        kill(spawned.pid, SIGKILL);
        errno = why;
        return std::nullopt;
    }
    fcntl(spawned.pidFd, F_SETFD, FD_CLOEXEC);
    return spawned;
}

} // namespace ticora::player
