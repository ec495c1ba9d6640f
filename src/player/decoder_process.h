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

// Starts ticora-decoder from beside this program on the open music file, to play it `loops`
// times, and to end with this process. It gets the file as its standard input, the write end of a
// fresh pipe as its standard output and this process's standard error, nothing else: no other
// descriptor, no environment, a session of its own. Nothing, and errno saying why, if it could not
// start.
std::optional<DecoderProcess> startDecoder(int music, int loops);

} // namespace ticora::player
