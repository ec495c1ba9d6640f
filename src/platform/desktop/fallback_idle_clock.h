// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/idle_clock.h"

namespace ticora {

// Reads one clock until it says the session keeps no count, then another from there on, made
// only then: a session that offers the first never opens what the second needs.
class FallbackIdleClock final : public IdleClock {
public:
    using MakeClock = std::function<std::unique_ptr<IdleClock>()>;

    FallbackIdleClock(std::unique_ptr<IdleClock> first, MakeClock makeSecond);

    void read(QObject *context, Answer answer) override;
    bool mayMissPauses() const override;

private:
    std::unique_ptr<IdleClock> m_first;
    MakeClock m_makeSecond;
    std::unique_ptr<IdleClock> m_second;
};

} // namespace ticora
