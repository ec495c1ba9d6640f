// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// What the program, its player and the player's decoder say to one another, besides the play
// request (play_request.h).
namespace ticora::player::protocol {

// The player's reports to the program, a byte each, over the socket the request came on. Any
// of them shows the player is getting on; `alive` comes every heartbeatMs while it waits for
// the sound server or plays, so that silence means it is stuck.
enum Report : char {
    connected = 'c',   // the sound server answered
    streamReady = 'r', // the server took the stream
    playing = 'p',     // the first of the music was handed to the server
    alive = '.',
};
inline constexpr int heartbeatMs = 250;
// Far more than a heartbeat's worth: a player silent this long is taken for stuck.
inline constexpr int silenceLimitMs = 1500;
// Music that has played this long counts as having got going: a failure after it is a new
// story, answered at once.
inline constexpr int settledAfterMs = 2000;

// How the player and the decoder end.
enum ExitStatus : int {
    // Everything played, or the program hung up.
    finished = 0,
    // Something that may go better with a fresh player: the sound server lost, a stuck decoder.
    failed = 1,
    // The same file would fail again: not a file, not music, or a decoder that could not be
    // confined or broke its confinement.
    cannotPlay = 2,
};

// The decoder's standard output: this header, then the file's samples as native-endian 32-bit
// floats, frames interleaved, round after round without a break.
struct DecodedHeader {
    char magic[4];
    std::uint32_t rate;
    std::uint32_t channels;
};
inline constexpr char decodedMagic[4] = {'T', 'C', 'D', '1'};
// As many as the sound server's protocol can carry in one stream.
inline constexpr std::uint32_t maxChannels = 32;
inline constexpr std::uint32_t maxRate = 384'000;

} // namespace ticora::player::protocol
