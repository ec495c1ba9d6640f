// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "timer_schedule.h"

#include "platform/services.h"
#include "platform/time/second_pulse.h"

#include <QTimeZone>

#include <algorithm>

namespace ticora {

TimerSchedule::TimerSchedule(const Clock &clock)
    : m_clock(clock)
{}

void TimerSchedule::add(const QString &name, int intervalMs, MissedSeconds missed)
{
    Q_ASSERT_X(std::none_of(m_timers.begin(), m_timers.end(),
                            [&](const Timer &t) { return t.name == name; }),
               "TimerSchedule::add", "timer names are unique");
    Timer &added = m_timers.emplace_back();
    added.name = name;
    added.missed = missed;
    setInterval(name, intervalMs);
}

void TimerSchedule::onTick(const QString &name, std::function<void()> handler)
{
    timer(name).onTick = std::move(handler);
}

int TimerSchedule::interval(const QString &name) const
{
    return timer(name).intervalMs;
}

void TimerSchedule::setInterval(const QString &name, int intervalMs)
{
    Timer &target = timer(name);
    target.intervalMs = intervalMs;
    target.secondsSinceTick = 0;
    // The seconds before it was started are none of its business, missed or not.
    if (intervalMs > 0)
        target.lastSecond = currentSecond();
}

void TimerSchedule::secondBegan(qint64 epochSecond)
{
    const int offset = m_clock.now().offsetFromUtc();
    const qint64 second = epochSecond + offset;
    // Indexed, as a handler waiting in a box may be re-entered by a later second meanwhile.
    for (size_t i = 0; i < m_timers.size(); ++i) {
        Timer &timer = m_timers[i];
        if (timer.intervalMs <= 0)
            continue;
        if (timer.inHandler) {
            // Its handler still waits in a box. Run again inside itself, an alarm would open a
            // second box over the first, a day later or after the clock was set back.
            timer.lastSecond = second;
            continue;
        }
        if (timer.missed == MissedSeconds::Replayed && !replayMissedSeconds(timer, second, offset))
            continue;
        tick(timer, second);
    }
}

bool TimerSchedule::replayMissedSeconds(Timer &timer, qint64 second, int offset)
{
    // A day of them brings each time of day round once; more would only repeat it.
    constexpr qint64 secondsPerDay = 86400;
    const qint64 first = std::max(timer.lastSecond, second - secondsPerDay) + 1;
    for (qint64 missed = first; missed < second; ++missed) {
        {
            // Ticked as the wall clock would have read then. A time of day it jumped over has
            // no moment of its own in the time zone, so each is ticked at the offset of now.
            const QScopedValueRollback replaying(
                m_replayed,
                std::optional(QDateTime::fromSecsSinceEpoch(missed - offset, QTimeZone(offset))));
            tick(timer, missed);
        }
        // Stopped or started afresh by its handler, or ticked from inside it while it waited in
        // a box: the rest is no longer missed.
        if (timer.intervalMs <= 0 || timer.lastSecond != missed)
            return false;
    }
    return true;
}

void TimerSchedule::tick(Timer &timer, qint64 second)
{
    timer.lastSecond = second;
    if (++timer.secondsSinceTick * 1000 < timer.intervalMs)
        return;
    timer.secondsSinceTick = 0;
    if (!timer.onTick)
        return;
    timer.inHandler = true;
    timer.onTick();
    timer.inHandler = false;
}

QDateTime TimerSchedule::now() const
{
    if (m_replayed)
        return *m_replayed;
    return m_clock.now();
}

TimerSchedule::Present TimerSchedule::present()
{
    return Present(m_replayed, std::nullopt);
}

qint64 TimerSchedule::currentSecond() const
{
    return SecondAligner::secondOf(m_clock.nowUs()) + m_clock.now().offsetFromUtc();
}

TimerSchedule::Timer &TimerSchedule::timer(const QString &name)
{
    return const_cast<Timer &>(std::as_const(*this).timer(name));
}

const TimerSchedule::Timer &TimerSchedule::timer(const QString &name) const
{
    const auto found = std::find_if(m_timers.begin(), m_timers.end(),
                                    [&](const Timer &t) { return t.name == name; });
    if (found == m_timers.end())
        qFatal("No timer named %s", qUtf8Printable(name));
    return *found;
}

} // namespace ticora
