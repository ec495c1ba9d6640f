// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "acknowledgement_guard.h"

#include <algorithm>

namespace ticora {

AcknowledgementGuard::AcknowledgementGuard(qint64 shownMs)
    : m_readyAtMs(shownMs + settleMs)
{}

bool AcknowledgementGuard::swallow(qint64 nowMs)
{
    if (isReady(nowMs))
        return false;
    // The max never moves readiness earlier: shown at 0 and pressed at 200 ms, readiness stays at
    // 1000 and does not fall to 900.
    m_readyAtMs = std::max(m_readyAtMs, nowMs + pauseMs);
    return true;
}

bool AcknowledgementGuard::isReady(qint64 nowMs) const
{
    return nowMs >= m_readyAtMs;
}

} // namespace ticora
