// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox.h"

#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ticora::player {

namespace {

// Rights of later Landlock versions than the headers may know, by the version that brought them.
constexpr std::uint64_t fsTruncate = 1ULL << 14;             // 3
constexpr std::uint64_t fsIoctlDev = 1ULL << 15;             // 5
constexpr std::uint64_t netBindTcp = 1ULL << 0;              // 4
constexpr std::uint64_t netConnectTcp = 1ULL << 1;           // 4
constexpr std::uint64_t scopeAbstractUnixSocket = 1ULL << 0; // 6
constexpr std::uint64_t scopeSignal = 1ULL << 1;             // 6

// The kernel's ruleset attributes as of version 6; an older kernel is handed the part it knows.
struct RulesetAttributes {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
    std::uint64_t scoped = 0;
};

// Every right the kernel's Landlock knows is handled and none is granted: no path can be
// opened, made or run. Where the kernel knows them, TCP, abstract Unix sockets and signals to
// processes outside the sandbox are refused as well, and Landlock itself keeps the player
// from tracing any process outside it.
bool forbidFiles()
{
    const long version
        = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1)
        return false;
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
        attributes.scoped = scopeAbstractUnixSocket | scopeSignal;
        size += sizeof attributes.scoped;
    }
    const auto ruleset = int(syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0)
        return false;
    const bool restricted = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return restricted;
}

// socket() of any family fails, and io_uring, which could make sockets without it, is not
// there. Unix sockets are refused too: through one, the X server would take keystrokes and
// the session bus would start programs outside the sandbox.
bool forbidSockets()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr)
        return false;
    const bool loaded
        = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 0) == 0
          && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_uring_setup), 0) == 0
          && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

} // namespace

Confinement shutIn()
{
    // Both need it to work unprivileged; it also keeps anything run later from gaining rights.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return {};
    Confinement confinement;
    confinement.files = forbidFiles();
    confinement.sockets = forbidSockets();
    return confinement;
}

} // namespace ticora::player
