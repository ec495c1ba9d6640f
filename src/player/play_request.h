// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ticora::player {

// What the program asks of its player, once: play this file, so many times (below 0: until the
// player is ended).
struct PlayRequest {
    int loops = 0;
    // The file's name as the system spells it: any bytes but NUL, relative to the program's
    // working directory, which the player shares.
    std::string path;

    bool operator==(const PlayRequest &) const = default;
};

// The request as it goes down the socket: the loops in decimal, a NUL, the path, a NUL. A path
// holding a NUL names no file (the system would read it only up to the NUL), so it goes as the
// empty path, which names none either.
std::string encodePlayRequest(int loops, std::string_view path);

// Puts a request back together from the pieces the socket hands over.
class PlayRequestReader {
public:
    // Far beyond any path the system can open; what is longer is no request of the program's.
    static constexpr std::size_t maxBytes = 1 << 20;

    // Takes the next bytes read. Returns the request once it is whole; bytes after it are
    // ignored.
    std::optional<PlayRequest> take(std::string_view bytes);
    // Whether what came cannot be a request: too long, or no number of loops.
    bool failed() const { return m_failed; }

private:
    std::string m_bytes;
    bool m_failed = false;
};

} // namespace ticora::player
