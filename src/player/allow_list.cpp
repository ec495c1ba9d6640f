// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "allow_list.h"

#include "protocol.h"

#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace ticora::player {

namespace {

// The names of the system calls, looked up before the filter is in place: the report of a
// refused call runs in a signal handler, where nothing may be allocated.
std::array<const char *, 1024> callNames{};

void fillCallNames()
{
    for (std::size_t number = 0; number < callNames.size(); ++number) {
        if (callNames[number] == nullptr)
            callNames[number] = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, int(number));
    }
}

void writeAll(const char *text, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(STDERR_FILENO, text, size);
        if (written <= 0)
            return;
        text += written;
        size -= std::size_t(written);
    }
}

// Async-signal-safe: a refused call is most likely code the file smuggled in, or a library
// reaching for something decoding should never need; either way decoding ends here, said.
void reportRefusedCall(int, siginfo_t *info, void *)
{
    const int number = info->si_syscall;
    const char *name = number >= 0 && std::size_t(number) < callNames.size()
                           ? callNames[std::size_t(number)]
                           : nullptr;
    static constexpr char prefix[] = "ticora-decoder: refused system call ";
    writeAll(prefix, sizeof prefix - 1);
    if (name) {
        writeAll(name, std::strlen(name));
    } else {
        char digits[12];
        std::size_t at = sizeof digits;
        unsigned value = unsigned(number);
        do {
            digits[--at] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 && at > 0);
        writeAll(digits + at, sizeof digits - at);
    }
    writeAll("\n", 1);
    _exit(protocol::cannotPlay);
}

bool allow(scmp_filter_ctx filter, int call)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
}

bool allowOnDescriptor(scmp_filter_ctx filter, int call, int fd)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(fd)))
           == 0;
}

// Memory that can never hold code: a decoder overrun cannot make any of its data executable.
bool allowWithoutExec(scmp_filter_ctx filter, int call)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
                            SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0))
           == 0;
}

bool addRules(scmp_filter_ctx filter)
{
    const auto self = scmp_datum_t(getpid());
    bool added = allowOnDescriptor(filter, SCMP_SYS(read), STDIN_FILENO)
                 && allowOnDescriptor(filter, SCMP_SYS(lseek), STDIN_FILENO)
                 && allowOnDescriptor(filter, SCMP_SYS(write), STDOUT_FILENO)
                 && allowOnDescriptor(filter, SCMP_SYS(write), STDERR_FILENO)
                 // The C library's own last words, on heap corruption and the like.
                 && allowOnDescriptor(filter, SCMP_SYS(writev), STDERR_FILENO)
                 && allowWithoutExec(filter, SCMP_SYS(mmap))
                 && allowWithoutExec(filter, SCMP_SYS(mprotect));
    // The allocator's own: its heap, its mappings, and the lock it takes (uncontended, with one
    // thread, but the call can still come).
    for (const int call :
         {SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(futex)})
        added = added && allow(filter, call);
    // The C library's sort asks how much memory the machine has before it takes some (Vorbis
    // sorts its codebooks).
    added = added && allow(filter, SCMP_SYS(sysinfo));
    // The time, where the vDSO falls back to the kernel; the end; and the kernel's own way back
    // into a call a stop and continue interrupted.
    for (const int call : {SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(exit),
                           SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn), SCMP_SYS(restart_syscall)})
        added = added && allow(filter, call);
    // What abort() does when a library gives up: it blocks signals and raises SIGABRT at this
    // process, and no other.
    added
        = added && allow(filter, SCMP_SYS(rt_sigprocmask)) && allow(filter, SCMP_SYS(getpid))
          && allow(filter, SCMP_SYS(gettid))
          && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1,
                              SCMP_A0(SCMP_CMP_EQ, self))
                 == 0
          && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self))
                 == 0;
    // The library looks for a Macintosh resource fork beside a file it does not recognise at
    // once, by name: that it finds none is all it needs to hear.
    for (const int call : {SCMP_SYS(open), SCMP_SYS(openat)})
        added = added && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOENT), call, 0) == 0;
    return added;
}

} // namespace

bool confineToDecoding()
{
    fillCallNames();
    struct sigaction report {};
    report.sa_sigaction = &reportRefusedCall;
    report.sa_flags = SA_SIGINFO;
    sigemptyset(&report.sa_mask);
    // Seccomp needs it unprivileged; it also keeps anything run later from gaining rights.
    if (sigaction(SIGSYS, &report, nullptr) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_TRAP);
    if (filter == nullptr)
        return false;
    const bool loaded = addRules(filter) && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

} // namespace ticora::player
