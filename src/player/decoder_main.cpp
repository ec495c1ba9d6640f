// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
//
// ticora-decoder LOOPS: turns the music file open on its standard input into raw samples on
// its standard output, for the player to hand to the sound server. It parses a file someone
// else may have made, so it is given nothing but that file, the pipe to the player and the log
// on standard error, and confines itself to reading the one and writing the others before it
// reads the first byte. The player starts it, in a session of its own with no environment.
#include "allow_list.h"
#include "decoding.h"
#include "protocol.h"

#include <sndfile.h>

#include <charconv>
#include <cstdio>
#include <cstring>

using namespace ticora::player;

int main(int argc, char **argv)
{
    int loops = 0;
    const char *text = argc == 2 ? argv[1] : "";
    const char *end = text + std::strlen(text);
    if (const auto parsed = std::from_chars(text, end, loops);
        *text == '\0' || parsed.ec != std::errc() || parsed.ptr != end) {
        std::fputs("usage: ticora-decoder LOOPS < music > samples\n", stderr);
        return protocol::cannotPlay;
    }
    // The library's lazy set-up, done while it may still read its own files.
    char version[64];
    sf_command(nullptr, SFC_GET_LIB_VERSION, version, sizeof version);
    if (!confineToDecoding()) {
        std::fputs("ticora-decoder: not decoding: the kernel would not confine the decoder\n",
                   stderr);
        return protocol::cannotPlay;
    }
    return decodeStandardInput(PlayRounds(loops));
}
