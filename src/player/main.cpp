// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ticora-player: plays the music of one alert, in a process of its own, so that whatever the
// file or the sound server does to it, the reminder goes on. The program starts it when a
// reminder with music is armed, with a socket as its standard input; it waits there for the
// one request to play, and the program ends it with SIGKILL when the music is to stop. The
// file itself is parsed by ticora-decoder, which the player starts beside it and hands the open
// file; the player only hands the decoder's samples to the sound server, and reports how far it
// has got.
#include "decoder_process.h"
#include "music_file.h"
#include "play_request.h"
#include "playback.h"
#include "protocol.h"
#include "sandbox.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace ticora::player;

namespace {

constexpr int control = STDIN_FILENO;

// The request, or nothing once the program is gone or has sent something else.
std::optional<PlayRequest> awaitRequest()
{
    PlayRequestReader reader;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(control, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        if (auto request = reader.take({buffer.data(), std::size_t(got)}))
            return request;
        if (reader.failed())
            return std::nullopt;
    }
}

void report(protocol::Report stage)
{
    const char byte = stage;
    send(control, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Whether the file cannot be opened because of what it is or where it is, rather than because
// the system was short of something, or a disk or mount failed for the moment.
bool fileIsNoMusic(int why)
{
    switch (why) {
    case EIO:
    case EINTR:
    case EAGAIN:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case ETIMEDOUT:
    case ESTALE:
        return false;
    default:
        return true;
    }
}

void confine()
{
    if (!confineSelf())
        std::fputs("ticora-player: the kernel would not confine the player's calls\n", stderr);
}

} // namespace

int main()
{
    // The program may be gone by the time a report goes out.
    std::signal(SIGPIPE, SIG_IGN);
    Playback playback;
    // Started while the reminder waits, so that the due second is not spent starting it; one
    // that could not start then, or has gone since, is started when the music is due.
    std::optional<WaitingDecoder> ahead = startWaitingDecoder();
    const std::optional<PlayRequest> request = awaitRequest();
    if (!request)
        return protocol::finished;
    const int music = openMusicFile(request->path);
    if (music < 0) {
        const int why = errno;
        std::fprintf(stderr, "ticora-player: no music: not a file that can be played: %s\n",
                     std::strerror(why));
        return fileIsNoMusic(why) ? protocol::cannotPlay : protocol::failed;
    }
    std::optional<DecoderProcess> decoder;
    if (ahead)
        decoder = giveMusic(*ahead, music, request->loops);
    if (!decoder) {
        if (auto now = startWaitingDecoder())
            decoder = giveMusic(*now, music, request->loops);
    }
    const int why = errno;
    close(music);
    if (!decoder) {
        // Short of processes or descriptors for the moment, most likely: another player may
        // fare better.
        std::fprintf(stderr, "ticora-player: no music: the decoder would not start: %s\n",
                     std::strerror(why));
        return protocol::failed;
    }
    return playback.play(*decoder, control, &report, &confine);
}
