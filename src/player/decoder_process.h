// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace ticora::player {

// A running decoder: the pipe its samples come out of, and a process descriptor that becomes
// readable when it ends.
struct DecoderProcess {
    int samples = -1;
    int pidFd = -1;
};

// A decoder started ahead of its music, and the socket the music is to reach it by.
struct WaitingDecoder {
    DecoderProcess process;
    int handover = -1;
};

// Starts ticora-decoder from beside this program, to wait for its music, and to end with this
// process. It gets a socket as its standard input, the write end of a fresh pipe as its standard
// output and this process's standard error, nothing else: no other descriptor, no environment, a
// session of its own. Nothing, and errno saying why, if it could not start.
std::optional<WaitingDecoder> startWaitingDecoder();

// Hands the decoder the open music file, to play it `loops` times: from then on it holds the file
// where it held the socket. The decoder, or nothing, and errno saying why, if it is gone; then it
// is ended and its descriptors closed.
std::optional<DecoderProcess> giveMusic(WaitingDecoder decoder, int music, int loops);

} // namespace ticora::player
