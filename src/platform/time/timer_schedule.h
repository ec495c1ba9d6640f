// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QScopedValueRollback>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace ticora {

class Clock;

// What a timer makes of the seconds the program could not look at the clock in: the computer
// asleep, the process stopped, the clock stepped forward over them.
enum class MissedSeconds {
    Skipped,  // one tick, in the second the program runs again
    Replayed, // first a late tick for each of them, as if it were then
};

// The timers, by name, in the order they were added. They count the seconds of the local wall
// clock, which a change to or from summer time, or of the time zone, moves against the epoch:
// a time of day that the wall clock jumped over is then a second missed like any other, and one
// it goes back over comes again. Free of the event loop: whoever hears a second begin hands it
// in.
class TimerSchedule {
public:
    explicit TimerSchedule(const Clock &clock);

    void add(const QString &name, int intervalMs, MissedSeconds missed);
    void onTick(const QString &name, std::function<void()> handler);
    int interval(const QString &name) const;
    // Starts the timer afresh with this interval; 0 or less stops it.
    void setInterval(const QString &name, int intervalMs);

    // A new second of the clock has begun, this one counted from the epoch: ticks each timer
    // whose interval has passed, after the seconds it missed if it replays them.
    void secondBegan(qint64 epochSecond);

    // The clock; while a missed second is ticked late, that second.
    QDateTime now() const;
    // For a handler's modal wait, in which later seconds are ticked: while the guard lasts,
    // now() is the clock's, however late the tick that opened it.
    using Present = QScopedValueRollback<std::optional<QDateTime>>;
    [[nodiscard]] Present present();

private:
    struct Timer {
        QString name;
        int intervalMs = 0;
        int secondsSinceTick = 0;
        MissedSeconds missed = MissedSeconds::Skipped;
        // The latest second of the local wall clock the timer has been through: the one it was
        // started in, or the one of its latest tick. Counted from the epoch as if the local
        // time were UTC.
        qint64 lastSecond = 0;
        bool inHandler = false;
        std::function<void()> onTick;
    };

    Timer &timer(const QString &name);
    const Timer &timer(const QString &name) const;
    // Ticks the seconds the timer missed before this one, of the local wall clock at that
    // offset from UTC; false once it no longer wants them.
    bool replayMissedSeconds(Timer &timer, qint64 second, int offset);
    void tick(Timer &timer, qint64 second);
    qint64 currentSecond() const;

    const Clock &m_clock;
    // Handlers may wait in a modal box while later seconds are ticked from inside it; added to
    // at the end only, a deque keeps each timer where it is meanwhile.
    std::deque<Timer> m_timers;
    // The missed second being ticked late, which now() reports.
    std::optional<QDateTime> m_replayed;
};

} // namespace ticora
