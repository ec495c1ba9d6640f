// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "music_handover.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ticora::player {

namespace {

// Room for more descriptors than the one that belongs there, so that any sent beside it arrive
// and can be closed, rather than be cut off with the message.
constexpr std::size_t descriptorRoom = 8;

void closeAll(const std::vector<int> &descriptors)
{
    for (const int fd : descriptors)
        close(fd);
}

} // namespace

bool handMusic(int socket, int music, int loops)
{
    // Sent as a fixed four-byte int32 whatever the size of int, so awaitMusic can check the exact
    // length.
    auto rounds = std::int32_t(loops);
    iovec data{&rounds, sizeof rounds};
    // Room for exactly one descriptor, aligned as the control header needs.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    // Copied with memcpy, since CMSG_DATA need not be aligned for an int.
    std::memcpy(CMSG_DATA(rights), &music, sizeof music);
    for (;;) {
        // MSG_NOSIGNAL turns a decoder already gone into an EPIPE failure rather than SIGPIPE.
        const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent == ssize_t(sizeof rounds))
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        // Any count other than the four bytes is a failed handover, reported as EMSGSIZE.
        if (sent >= 0)
            errno = EMSGSIZE;
        return false;
    }
}

std::optional<HandedMusic> awaitMusic(int socket)
{
    // One byte more than the message, to tell a longer one from it.
    char data[sizeof(std::int32_t) + 1] = {};
    iovec into{data, sizeof data};
    // Control room for descriptorRoom descriptors, so a message carrying extras arrives with them
    // rather than cut off.
    alignas(cmsghdr) char control[CMSG_SPACE(descriptorRoom * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &into;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    // A closed peer gives 0 bytes and no descriptors, which the checks below turn into nothing.
    do
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return std::nullopt;

    std::vector<int> descriptors;
    // Every descriptor received is gathered from any SCM_RIGHTS part, so that those that do not
    // belong can be closed rather than left open.
    for (cmsghdr *part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS)
            continue;
        // The payload's length over sizeof(int) is the count: a part carrying two descriptors has
        // CMSG_LEN(8), giving 2.
        const std::size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
            descriptors.push_back(fd);
        }
    }
    const bool whole = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0;
    // Accepted only when neither data nor control was cut, exactly four bytes came and exactly one
    // descriptor; a five-byte message fills the spare byte and is refused.
    if (!whole || got != ssize_t(sizeof(std::int32_t)) || descriptors.size() != 1) {
        closeAll(descriptors);
        return std::nullopt;
    }
    std::int32_t loops = 0;
    std::memcpy(&loops, data, sizeof loops);
    // Any negative count becomes -1, until stopped: -7 reads as -1.
    return HandedMusic{descriptors.front(), loops < 0 ? -1 : int(loops)};
}

} // namespace ticora::player
