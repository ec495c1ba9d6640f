// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fallback_idle_clock.h"

namespace ticora {

FallbackIdleClock::FallbackIdleClock(std::unique_ptr<IdleClock> first, MakeClock makeSecond)
    : m_first(std::move(first))
    , m_makeSecond(std::move(makeSecond))
{}

void FallbackIdleClock::read(QObject *context, Answer answer)
{
    // Once the second clock has been made, the first is never asked again: a session found to keep
    // no count stays that way.
    if (m_second) {
        m_second->read(context, std::move(answer));
        return;
    }
    // The first clock answers only while context lives, which this clock outlives.
    m_first->read(context, [this, context, answer = std::move(answer)](IdleReading reading) {
        if (reading.kind != IdleReading::Kind::NoClock) {
            answer(reading);
            return;
        }
        // Made on the first NoClock only; a later NoClock from a read already in flight reuses it
        // rather than making another.
        if (!m_second)
            m_second = m_makeSecond();
        m_second->read(context, answer);
    });
}

bool FallbackIdleClock::mayMissPauses() const
{
    // Follows whichever clock answers now: the first until the second has been made.
    return m_second ? m_second->mayMissPauses() : m_first->mayMissPauses();
}

} // namespace ticora
