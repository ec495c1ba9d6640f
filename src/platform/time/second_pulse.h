// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace ticora {

class Clock;

// Decides, at each wake-up, whether a new wall-clock second has begun and how long to sleep
// until the next one. Kept free of timers so that any sequence of clock readings can be
// replayed against it.
class SecondAligner {
public:
    struct Wake {
        bool newSecond;
        qint64 sleepUs;
        // The wall-clock second woken in, counted from the epoch.
        qint64 second;
    };

    explicit SecondAligner(qint64 nowUs);
    Wake wake(qint64 nowUs);

    // The clock reads whole microseconds, so sleeping this long always lands at or just after
    // the next boundary, never before it.
    static qint64 usUntilNextSecond(qint64 nowUs);
    // The second since the epoch that a reading falls in; the seconds second() reports.
    static qint64 secondOf(qint64 nowUs);

private:
    qint64 m_lastSecond;
};

// One wake-up per wall-clock second, landing just after the second begins. A plain 1000 ms
// timer drifts against the wall clock and now and then lets a whole second pass without a
// tick; this one is re-aimed at the clock on every wake-up, so it neither drifts nor skips,
// and it finds its way back within a second after a clock change, and at once after a
// suspend.
class SecondPulse : public QObject {
    Q_OBJECT
public:
    explicit SecondPulse(const Clock &clock, QObject *parent = nullptr);
    ~SecondPulse() override;

    // Reads the clock, re-arms the sleep, and emits second() if a new second has begun.
    // The sleep's end calls this; so may anyone who has just moved the clock.
    void wake();

    // For tests: whether a wake-up is due (asleep, or woken and not yet handled), and how long
    // the last sleep asked for.
    bool isSleeping() const;
    qint64 lastSleepUs() const { return m_lastSleepUs; }

Q_SIGNALS:
    // A new wall-clock second has begun: this one, counted from the epoch. After a suspend, a
    // stop or a clock step it need not follow the last one.
    void second(qint64 epochSecond);

private:
    void sleepFor(qint64 us);
    void timerFdExpired();

    const Clock &m_clock;
    SecondAligner m_aligner;
    // A timer file descriptor ends the sleep to the microsecond; Qt's timers only wait whole
    // milliseconds, each wait rounded up, which would hold every tick, and with it the
    // alarm's box and music, a millisecond or so late.
    int m_timerFd = -1;
    std::unique_ptr<QSocketNotifier> m_timerFdNotifier;
    // For when the kernel gives no such timer, or refuses a sleep on it.
    QTimer m_timer;
    qint64 m_lastSleepUs = 0;
};

} // namespace ticora
