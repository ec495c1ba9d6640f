// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replacement_delay.h"

namespace ticora {

// Counts this failure and returns the wait: none for the first, then 250 ms doubled per earlier
// failure (the fourth waits 1000 ms), capped at longestWaitMs.
int ReplacementDelay::afterFailure()
{
    const int earlier = m_failures;
    // Capped so the count cannot overflow, however long failures go on.
    if (m_failures < 32)
        ++m_failures;
    if (earlier == 0)
        return 0;
    int wait = firstWaitMs;
    for (int i = 1; i < earlier && wait < longestWaitMs; ++i)
        wait *= 2;
    return wait < longestWaitMs ? wait : longestWaitMs;
}

} // namespace ticora
