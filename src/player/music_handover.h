// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace ticora::player {

// The music as the player hands it to a decoder started ahead, while the reminder was armed: the
// open file, and how many times to play it (-1: until stopped).
struct HandedMusic {
    int music = -1;
    int loops = 0;
};

// Sends the open music file and its rounds down `socket` (a SOCK_SEQPACKET one) as one message.
// False, and errno saying why, if it could not be sent.
bool handMusic(int socket, int music, int loops);

// Waits on `socket` for the message handMusic() sends. Nothing once its other end has closed, or
// for anything else that came: any descriptor it carried is closed then. The file comes
// close-on-exec.
std::optional<HandedMusic> awaitMusic(int socket);

} // namespace ticora::player
