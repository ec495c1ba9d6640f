// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

namespace ticora {

// Keeps an alert from being acknowledged by keys and clicks meant for another program. A box
// that comes up while its user types elsewhere takes the focus, and the next Space or Enter
// would press its OK before it was ever seen. So the box answers nothing for a moment after it
// appears, and for as long after that as keys and clicks keep reaching it: it is ready once
// the user has paused. Times are milliseconds of a clock that never steps.
class AcknowledgementGuard {
public:
    // How long the box answers nothing after it appears; a click that was on its way to where
    // the box came up lands well within it.
    static constexpr qint64 settleMs = 1000;
    // How long the keys and clicks that reach the box must have paused before it answers:
    // longer than the gap between a typist's keys, shorter than a pause to read.
    static constexpr qint64 pauseMs = 700;

    explicit AcknowledgementGuard(qint64 shownMs);

    // A key or click reached the box: whether it is to be swallowed. One swallowed holds the
    // box back for another pause.
    bool swallow(qint64 nowMs);
    bool isReady(qint64 nowMs) const;
    // When the box will be ready, unless more keys or clicks come first.
    qint64 readyAtMs() const { return m_readyAtMs; }

private:
    qint64 m_readyAtMs;
};

} // namespace ticora
