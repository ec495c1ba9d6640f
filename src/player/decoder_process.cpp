// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoder_process.h"

#include "music_handover.h"
#include "spawn_apart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace ticora::player {

namespace {

// Installed or built, the decoder lies beside the player.
std::string decoderExecutable()
{
    // /proc/self/exe names this program's own executable; one byte is kept back, and the length
    // readlink returns bounds the copy, since readlink writes no terminator.
    std::array<char, 4096> self{};
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string path(self.data(), length > 0 ? std::size_t(length) : 0);
    // Everything up to and including the last slash is kept, so /usr/bin/ticora-player gives
    // /usr/bin/ticora-decoder.
    return path.substr(0, path.rfind('/') + 1) + "ticora-decoder";
}

} // namespace

std::optional<WaitingDecoder> startWaitingDecoder()
{
    int samples[2];
    if (pipe2(samples, O_CLOEXEC) != 0)
        return std::nullopt;
    int handover[2];
    // SOCK_SEQPACKET keeps the rounds and the file's descriptor together as one message with its
    // edges, which awaitMusic relies on to tell a whole handover from anything else.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, handover) != 0) {
        // close() may overwrite errno, so the socketpair failure is kept for the caller.
        const int why = errno;
        close(samples[0]);
        close(samples[1]);
        errno = why;
        return std::nullopt;
    }
    const std::string executable = decoderExecutable();
    std::string name = "ticora-decoder";
    std::string wait = "--wait";
    std::string player = std::to_string(getpid());
    char *argv[] = {name.data(), wait.data(), player.data(), nullptr};
    char *noEnvironment[] = {nullptr};
    // The three descriptors become, in order, the decoder's standard input, output and error, as
    // the header describes.
    const auto spawned = spawnApart(executable.c_str(), argv, noEnvironment,
                                    {handover[1], samples[1], STDERR_FILENO});
    const int why = errno;
    // The child's ends are closed whether or not it started: holding only the read end lets the
    // pipe show end of file once the decoder ends.
    close(samples[1]);
    close(handover[1]);
    if (!spawned) {
        close(samples[0]);
        close(handover[0]);
        errno = why;
        return std::nullopt;
    }
    // Non-blocking, so reading samples never stalls the player while the decoder is slow.
    fcntl(samples[0], F_SETFL, fcntl(samples[0], F_GETFL) | O_NONBLOCK);
    return WaitingDecoder{{samples[0], spawned->pidFd}, handover[0]};
}

std::optional<DecoderProcess> giveMusic(WaitingDecoder decoder, int music, int loops)
{
    // The player's end of the socket is closed either way; the decoder then holds the file in the
    // socket's place, or reads a hang-up.
    const bool handed = handMusic(decoder.handover, music, loops);
    const int why = errno;
    close(decoder.handover);
    if (handed)
        return decoder.process;
    // Ended and reaped at once: it has nothing of the music's yet.
    syscall(SYS_pidfd_send_signal, decoder.process.pidFd, SIGKILL, nullptr, 0);
    // SIGKILL through the process descriptor, then waitid on that same descriptor, reaps the child
    // so it leaves no zombie before the descriptors are closed.
    siginfo_t ended{};
    waitid(P_PIDFD, id_t(decoder.process.pidFd), &ended, WEXITED);
    close(decoder.process.pidFd);
    close(decoder.process.samples);
    errno = why;
    return std::nullopt;
}

} // namespace ticora::player
