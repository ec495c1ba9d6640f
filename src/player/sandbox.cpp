// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox.h"

#include <asm/sockios.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>

namespace ticora::player {

namespace {

// Rights of later Landlock versions than the headers may know, by the version that brought them.
constexpr std::uint64_t fsTruncate = 1ULL << 14;             // 3
constexpr std::uint64_t fsIoctlDev = 1ULL << 15;             // 5
constexpr std::uint64_t netBindTcp = 1ULL << 0;              // 4
constexpr std::uint64_t netConnectTcp = 1ULL << 1;           // 4
constexpr std::uint64_t scopeAbstractUnixSocket = 1ULL << 0; // 6

// The kernel's ruleset attributes as of version 6; an older kernel is handed the part it knows.
struct RulesetAttributes {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
    std::uint64_t scoped = 0;
};

// Every right the kernel's Landlock knows is handled and none is granted: no path can be
// opened, made or run. Where the kernel knows them, TCP and abstract Unix sockets are refused
// as well, and Landlock itself keeps the player from tracing any process outside it. Signals
// are left to seccomp: Landlock's scope would also keep the player from ending its own decoder,
// started before the player was confined. Left out where the kernel has no Landlock.
void forbidFiles()
{
    const long version
        = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1)
        return;
    RulesetAttributes attributes;
    attributes.handledAccessFs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    std::size_t size = sizeof attributes.handledAccessFs;
    if (version >= 2)
        attributes.handledAccessFs |= LANDLOCK_ACCESS_FS_REFER;
    if (version >= 3)
        attributes.handledAccessFs |= fsTruncate;
    if (version >= 4) {
        attributes.handledAccessNet = netBindTcp | netConnectTcp;
        size += sizeof attributes.handledAccessNet;
    }
    if (version >= 5)
        attributes.handledAccessFs |= fsIoctlDev;
    if (version >= 6) {
        attributes.scoped = scopeAbstractUnixSocket;
        size += sizeof attributes.scoped;
    }
    const auto ruleset = int(syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0)
        return;
    syscall(SYS_landlock_restrict_self, ruleset, 0);
    close(ruleset);
}

// What a player that has its stream's connection and its decoder needs no more. Any new socket
// (so no network and no new connection: through a Unix socket, the X server would take
// keystrokes and the session bus would start programs outside the sandbox), io_uring, which
// could make sockets without the call, opening or making files, changing their modes, owners
// or sizes by name, running a program, new namespaces, reaching into another process's
// memory, signalling any process but itself, and pushing input into a terminal.
bool forbidBeyondPlaying()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr)
        return false;
    const auto refuse = [filter](int call, int error = EACCES) {
        return seccomp_rule_add(filter, SCMP_ACT_ERRNO(std::uint32_t(error)), call, 0) == 0;
    };
    bool added = refuse(SCMP_SYS(io_uring_setup), ENOSYS);
    for (const int call : {SCMP_SYS(socket),
                           SCMP_SYS(socketpair),
                           SCMP_SYS(open),
                           SCMP_SYS(openat),
                           SCMP_SYS(openat2),
                           SCMP_SYS(creat),
                           SCMP_SYS(truncate),
                           SCMP_SYS(chmod),
                           SCMP_SYS(fchmod),
                           SCMP_SYS(fchmodat),
                           SCMP_SYS(chown),
                           SCMP_SYS(fchown),
                           SCMP_SYS(lchown),
                           SCMP_SYS(fchownat),
                           SCMP_SYS(execve),
                           SCMP_SYS(execveat),
                           SCMP_SYS(unshare),
                           SCMP_SYS(setns),
                           SCMP_SYS(ptrace),
                           SCMP_SYS(process_vm_readv),
                           SCMP_SYS(process_vm_writev),
                           SCMP_SYS(pidfd_open),
                           SCMP_SYS(rt_sigqueueinfo),
                           SCMP_SYS(rt_tgsigqueueinfo)})
        added = added && refuse(call);
    const auto self = scmp_datum_t(getpid());
    for (const int call : {SCMP_SYS(kill), SCMP_SYS(tgkill)}) {
        added = added
                && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1,
                                    SCMP_A0(SCMP_CMP_NE, self))
                       == 0;
    }
    added = added && refuse(SCMP_SYS(tkill), EPERM);
    // Nor through a descriptor, whose owner gets its signals, nor by the limits of another.
    for (const unsigned long command : {F_SETOWN, F_SETSIG, F_SETOWN_EX}) {
        added = added
                && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(fcntl), 1,
                                    SCMP_A1(SCMP_CMP_MASKED_EQ, 0xffffffffU, command))
                       == 0;
    }
    added = added
            && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prlimit64), 1,
                                SCMP_A0(SCMP_CMP_NE, 0))
                   == 0;
    // New namespaces by clone() too; clone3(), whose flags seccomp cannot see, is not there.
    added = added && refuse(SCMP_SYS(clone3), ENOSYS);
    for (const unsigned long flag : {CLONE_NEWNS, CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWUSER,
                                     CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP}) {
        added = added
                && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                    SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag))
                       == 0;
    }
    for (const unsigned long request : {TIOCSTI, TIOCLINUX, FIOSETOWN, SIOCSPGRP}) {
        added = added
                && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                                    SCMP_A1(SCMP_CMP_MASKED_EQ, 0xffffffffU, request))
                       == 0;
    }
    const bool loaded = added && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

} // namespace

bool confineSelf()
{
    // Both need it to work unprivileged; it also keeps anything run later from gaining rights.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    forbidFiles();
    return forbidBeyondPlaying();
}

} // namespace ticora::player
