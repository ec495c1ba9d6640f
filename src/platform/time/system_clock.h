// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/services.h"

namespace ticora {

// The machine's wall clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 nowUs() const override;
    qint64 steadyMs() const override;
};

} // namespace ticora
