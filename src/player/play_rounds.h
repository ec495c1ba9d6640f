// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

namespace ticora::player {

// How many times the player plays its file, and whether to start it again when it ends.
class PlayRounds {
public:
    // loops < 0: until the player is ended; otherwise that many times, at least once.
    explicit PlayRounds(int loops)
        : m_left(loops < 0 ? -1 : std::max(loops, 1))
    {}

    // Given, at the end of each round, how many frames it played: whether to play the file again.
    bool playAgain(long long framesPlayed)
    {
        // A file with nothing in it would otherwise be started again as fast as the machine can.
        if (framesPlayed <= 0)
            m_left = 0;
        if (m_left == 0)
            return false;
        if (m_left > 0)
            --m_left;
        return m_left != 0;
    }

private:
    // How many more times the file is to be played, counting the current one; -1 for ever.
    int m_left;
};

} // namespace ticora::player
