// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ticora {

// How long to wait before starting another player in place of one that failed. The first
// failure after the music was heard is answered at once (a sound server restarted, a player
// killed by chance); each failure after that without the music being heard waits twice as long
// as the last, up to a limit, so that a player that fails at once is not started over and over,
// and yet is tried again for as long as the music is wanted.
class ReplacementDelay {
public:
    static constexpr int firstWaitMs = 250;
    static constexpr int longestWaitMs = 8000;

    // The wait before the next replacement, counting this failure.
    int afterFailure();
    // The music was heard: the next failure is a new story.
    void reset() { m_failures = 0; }

private:
    int m_failures = 0;
};

} // namespace ticora
