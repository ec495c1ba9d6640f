// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "second_pulse.h"

#include "platform/services.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ticora {

namespace {

constexpr qint64 usPerSecond = 1'000'000;

} // namespace

SecondAligner::SecondAligner(qint64 nowUs)
    : m_lastSecond(secondOf(nowUs))
{}

SecondAligner::Wake SecondAligner::wake(qint64 nowUs)
{
    const qint64 second = secondOf(nowUs);
    // Any change of second counts, backwards too: after the clock is set back, the seconds
    // it passes through again are new seconds on the wall and must be ticked.
    const bool isNew = second != m_lastSecond;
    m_lastSecond = second;
    return {isNew, usUntilNextSecond(nowUs), second};
}

qint64 SecondAligner::secondOf(qint64 nowUs)
{
    // Floor division: readings before the epoch still fall into the right second.
    return nowUs >= 0 ? nowUs / usPerSecond : (nowUs - (usPerSecond - 1)) / usPerSecond;
}

qint64 SecondAligner::usUntilNextSecond(qint64 nowUs)
{
    return usPerSecond - (nowUs - secondOf(nowUs) * usPerSecond);
}

SecondPulse::SecondPulse(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_aligner(clock.nowUs())
    , m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SecondPulse::wake);
    // On the boot-time clock, a sleep that a suspend outlasted ends as soon as the machine is
    // back, and the seconds missed meanwhile are caught up at once.
    m_timerFd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_timerFdNotifier = std::make_unique<QSocketNotifier>(m_timerFd, QSocketNotifier::Read);
        connect(m_timerFdNotifier.get(), &QSocketNotifier::activated, this,
                &SecondPulse::timerFdExpired);
    } else {
        qWarning("ticora: no timer file descriptor (%s); the clock ticks to the millisecond",
                 strerror(errno));
    }
    sleepFor(SecondAligner::usUntilNextSecond(clock.nowUs()));
}

SecondPulse::~SecondPulse()
{
    m_timerFdNotifier.reset();
    if (m_timerFd >= 0)
        close(m_timerFd);
}

void SecondPulse::wake()
{
    const auto wake = m_aligner.wake(m_clock.nowUs());
    // Re-arm before the listeners run: a listener may sit in a modal box for a long time, and
    // the seconds must go on meanwhile.
    sleepFor(wake.sleepUs);
    if (wake.newSecond)
        Q_EMIT second(wake.second);
}

bool SecondPulse::isSleeping() const
{
    if (m_timer.isActive())
        return true;
    if (m_timerFd < 0)
        return false;
    itimerspec left{};
    if (timerfd_gettime(m_timerFd, &left) == 0
        && (left.it_value.tv_sec != 0 || left.it_value.tv_nsec != 0))
        return true;
    // A short sleep may already be over, its wake-up waiting for the event loop.
    pollfd expired{m_timerFd, POLLIN, 0};
    return poll(&expired, 1, 0) == 1;
}

void SecondPulse::sleepFor(qint64 us)
{
    m_lastSleepUs = us;
    if (m_timerFd >= 0) {
        itimerspec sleep{};
        sleep.it_value.tv_sec = time_t(us / usPerSecond);
        sleep.it_value.tv_nsec = long(us % usPerSecond) * 1000;
        // Setting the timer also clears an expiry not yet read, so no stale wake-up follows.
        if (timerfd_settime(m_timerFd, 0, &sleep, nullptr) == 0) {
            m_timer.stop();
            return;
        }
        qWarning("ticora: the clock's timer refused a sleep of %lld us: %s", us, strerror(errno));
    }
    // Rounded up, so as never to wake before the boundary.
    m_timer.start(int((us + 999) / 1000));
}

void SecondPulse::timerFdExpired()
{
    std::uint64_t expiries = 0;
    // Nothing to read means the expiry was taken back by a re-arm since: wake all the same,
    // which only re-aims the sleep if the second has not changed.
    if (read(m_timerFd, &expiries, sizeof expiries) < 0 && errno != EAGAIN)
        qWarning("ticora: reading the clock's timer failed: %s", strerror(errno));
    wake();
}

} // namespace ticora
