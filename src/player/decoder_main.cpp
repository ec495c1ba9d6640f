// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ticora-decoder --wait PLAYER: turns a music file into raw samples on its standard output, for
// the player to hand to the sound server. The player starts it ahead of the music, while the
// reminder waits, in a session of its own with no environment; its standard input is a socket from
// the player, on which the open file comes with its rounds, and which the file then takes the
// place of. It parses a file someone else may have made, so it holds nothing but that file, the
// pipe to the player and the log on standard error, and confines itself to reading the one and
// writing the others before it reads the first byte.
//
// ticora-decoder LOOPS: the same on the file open on its standard input, to try the decoder on
// its own.
#include "allow_list.h"
#include "decoding.h"
#include "music_handover.h"
#include "protocol.h"

#include <sndfile.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace ticora::player;

namespace {

std::optional<long> number(const char *text)
{
    long value = 0;
    const char *end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, value);
    if (*text == '\0' || parsed.ec != std::errc() || parsed.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    const bool waits = argc == 3 && std::strcmp(argv[1], "--wait") == 0;
    std::optional<long> loops = argc == 2 ? number(argv[1]) : std::nullopt;
    const std::optional<long> player = waits ? number(argv[2]) : std::nullopt;
    if (waits ? !player : !loops) {
        std::fputs("usage: ticora-decoder --wait PLAYER < socket > samples\n"
                   "       ticora-decoder LOOPS < music > samples\n",
                   stderr);
        return protocol::cannotPlay;
    }
    // Its player gone, a decoder stuck in a read, or going round in a file made to trap it,
    // would never learn of it from the pipe. (Gone already, it left this one to another.)
    if (player && (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || getppid() != pid_t(*player)))
        return protocol::failed;
    // The library's lazy set-up, done while it may still read its own files.
    char version[64];
    sf_command(nullptr, SFC_GET_LIB_VERSION, version, sizeof version);
    if (waits) {
        // Nothing to play if its player hangs up first, or sends anything but the music.
        const std::optional<HandedMusic> handed = awaitMusic(STDIN_FILENO);
        if (!handed)
            return protocol::finished;
        const bool inPlace = dup2(handed->music, STDIN_FILENO) == STDIN_FILENO;
        close(handed->music);
        if (!inPlace)
            return protocol::failed;
        loops = handed->loops;
    }
    if (!confineToDecoding()) {
        std::fputs("ticora-decoder: not decoding: the kernel would not confine the decoder\n",
                   stderr);
        return protocol::cannotPlay;
    }
    return decodeStandardInput(PlayRounds(*loops < 0 ? -1 : int(std::min<long>(*loops, INT_MAX))));
}
