// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"
#include "platform/time/second_pulse.h"
#include "platform/time/system_clock.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace ticora;
using namespace ticora::testing;

namespace {

// Reads whatever microsecond it is set to.
class MicrosecondClock final : public Clock {
public:
    explicit MicrosecondClock(qint64 us)
        : nowUsValue(us)
    {}
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(nowUsValue / 1000); }
    qint64 nowUs() const override { return nowUsValue; }
    qint64 steadyMs() const override { return 0; }
    qint64 nowUsValue;
};

constexpr qint64 usPerSecond = 1'000'000;

// How long the calling thread has waited for a core while it could have run, as the kernel
// counts it; 0 where the kernel keeps no such count.
qint64 runQueueWaitUs()
{
    const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[96] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    unsigned long long onCoreNs = 0;
    unsigned long long waitedNs = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &onCoreNs, &waitedNs) != 2)
        return 0;
    return qint64(waitedNs / 1000);
}

// A plain thread beside the pulse that sleeps to the start of each wall-clock second, up to
// and including untilSecond, and notes when it woke: how late the machine let a sleeper run.
class SecondSleeper {
public:
    explicit SecondSleeper(qint64 untilSecond)
        : m_thread([this, untilSecond](std::stop_token stop) { run(stop, untilSecond); })
    {}

    // Its wake-ups, once it has slept to its last second, or to the next one if stopped.
    QList<qint64> wakesUs()
    {
        m_thread.request_stop();
        m_thread.join();
        return m_wakesUs;
    }

private:
    void run(const std::stop_token &stop, qint64 untilSecond)
    {
        const SystemClock clock;
        qint64 second = SecondAligner::secondOf(clock.nowUs());
        while (second < untilSecond && !stop.stop_requested()) {
            const timespec boundary{time_t(second + 1), 0};
            while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &boundary, nullptr) == EINTR) {
            }
            const qint64 woke = clock.nowUs();
            m_wakesUs.append(woke);
            second = SecondAligner::secondOf(woke);
        }
    }

    // Written by the thread alone, read only once it has ended.
    QList<qint64> m_wakesUs;
    std::jthread m_thread;
};

// A second the pulse told: which, when its listener heard of it, and how long the pulse's
// thread had waited for a core by then.
struct Tick {
    qint64 second;
    qint64 atUs;
    qint64 runQueueWaitUs;
};

// What a watch of the pulse on the real clock saw, beside the sleeper.
struct Watch {
    QList<Tick> ticks;
    QList<qint64> sleeperWakesUs;
    qint64 startRunQueueWaitUs = 0;
    qint64 endUs = 0;
    qint64 endRunQueueWaitUs = 0;
};

struct Fault {
    qint64 second;
    QString what;
};

// The pulse's faults over the seconds first to last. A second told twice or out of order, or
// before it began, is a fault whatever the machine did. Otherwise a second counts as told at
// the first tick of it or a later one (a second left out is told a second or more late), and
// it is a fault if that is later than the machine's own lateness then, plus allowanceUs: how
// late the sleeper woke for it, and how long the pulse's thread waited for a core meanwhile.
// Seconds told late only as late as the machine itself was are listed in excused.
QList<Fault> faultsOf(const Watch &watch, qint64 first, qint64 last, qint64 allowanceUs,
                      QList<qint64> *excused = nullptr)
{
    QList<Fault> faults;
    const QList<Tick> &ticks = watch.ticks;
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        if (i > 0 && ticks[i].second <= ticks[i - 1].second)
            faults.append({ticks[i].second, u"told again, or out of order after second %1"_s.arg(
                                                ticks[i - 1].second)});
        if (SecondAligner::secondOf(ticks[i].atUs) < ticks[i].second)
            faults.append({ticks[i].second, u"told %1 us before it began"_s.arg(
                                                ticks[i].second * usPerSecond - ticks[i].atUs)});
    }
    for (qint64 second = first; second <= last; ++second) {
        const qint64 boundaryUs = second * usPerSecond;
        qsizetype i = 0;
        while (i < ticks.size() && ticks[i].second < second)
            ++i;
        const bool told = i < ticks.size();
        const qint64 toldUs = told ? ticks[i].atUs : watch.endUs;
        const qint64 waitedUntil = told ? ticks[i].runQueueWaitUs : watch.endRunQueueWaitUs;
        const qint64 waitedFrom = i > 0 ? ticks[i - 1].runQueueWaitUs : watch.startRunQueueWaitUs;
        qint64 sleeperUs = watch.endUs;
        for (const qint64 wake : watch.sleeperWakesUs) {
            if (SecondAligner::secondOf(wake) >= second) {
                sleeperUs = wake;
                break;
            }
        }
        const qint64 lateUs = toldUs - boundaryUs;
        const qint64 machineLateUs = (sleeperUs - boundaryUs) + (waitedUntil - waitedFrom);
        if (lateUs <= allowanceUs)
            continue;
        if (lateUs <= machineLateUs + allowanceUs) {
            if (excused)
                excused->append(second);
            continue;
        }
        faults.append({second, u"%1 %2 us late; the sleeper woke %3 us late and the pulse's "
                               "thread waited %4 us for a core"_s
                                   .arg(told ? u"told"_s : u"not told by the end,"_s)
                                   .arg(lateUs)
                                   .arg(sleeperUs - boundaryUs)
                                   .arg(waitedUntil - waitedFrom)});
    }
    return faults;
}

} // namespace

Q_DECLARE_METATYPE(Tick)

class SecondPulseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alignerSleepsToTheNextBoundary_data()
    {
        QTest::addColumn<qint64>("nowUs");
        QTest::addColumn<qint64>("sleepUs");
        QTest::newRow("on the boundary") << qint64(5'000'000) << qint64(1'000'000);
        QTest::newRow("just after") << qint64(5'000'001) << qint64(999'999);
        QTest::newRow("mid-second") << qint64(5'500'000) << qint64(500'000);
        QTest::newRow("last microsecond") << qint64(5'999'999) << qint64(1);
        QTest::newRow("before the epoch") << qint64(-1) << qint64(1);
        QTest::newRow("well before the epoch") << qint64(-1'500'000) << qint64(500'000);
    }
    void alignerSleepsToTheNextBoundary()
    {
        QFETCH(qint64, nowUs);
        QFETCH(qint64, sleepUs);
        QCOMPARE(SecondAligner::usUntilNextSecond(nowUs), sleepUs);
        QVERIFY((nowUs + sleepUs) % 1'000'000 == 0);
    }

    void secondsCountFromTheEpoch_data()
    {
        QTest::addColumn<qint64>("nowUs");
        QTest::addColumn<qint64>("second");
        QTest::newRow("epoch") << qint64(0) << qint64(0);
        QTest::newRow("its last microsecond") << qint64(999'999) << qint64(0);
        QTest::newRow("the next") << qint64(1'000'000) << qint64(1);
        QTest::newRow("just before the epoch") << qint64(-1) << qint64(-1);
        QTest::newRow("a second before") << qint64(-1'000'000) << qint64(-1);
        QTest::newRow("and one more") << qint64(-1'000'001) << qint64(-2);
    }
    void secondsCountFromTheEpoch()
    {
        QFETCH(qint64, nowUs);
        QFETCH(qint64, second);
        QCOMPARE(SecondAligner::secondOf(nowUs), second);
        QCOMPARE(SecondAligner(0).wake(nowUs).second, second);
    }

    // Replays wake-ups as a timer might deliver them: early, late, twice in one second, across
    // clock steps. Each wall-clock second the wake-ups reach must be reported exactly once.
    void alignerReportsEachSecondOnce_data()
    {
        QTest::addColumn<QList<qint64>>("wakesUs");
        QTest::addColumn<QList<bool>>("newSecond");
        QTest::newRow("punctual") << QList<qint64>{1'000'100, 2'000'100, 3'000'100}
                                  << QList<bool>{true, true, true};
        QTest::newRow("woken early, then on time")
            << QList<qint64>{999'999, 1'000'000} << QList<bool>{false, true};
        QTest::newRow("two wakes in one second")
            << QList<qint64>{1'001'000, 1'500'000, 2'003'000} << QList<bool>{true, false, true};
        QTest::newRow("late by most of a second")
            << QList<qint64>{1'999'000, 2'001'000} << QList<bool>{true, true};
        QTest::newRow("clock stepped forward")
            << QList<qint64>{1'001'000, 3'600'001'000, 3'601'001'000}
            << QList<bool>{true, true, true};
        QTest::newRow("clock stepped back")
            << QList<qint64>{5'001'000, 2'001'000, 3'001'000} << QList<bool>{true, true, true};
        QTest::newRow("stepped back within the second")
            << QList<qint64>{5'900'000, 5'100'000} << QList<bool>{true, false};
    }
    void alignerReportsEachSecondOnce()
    {
        QFETCH(QList<qint64>, wakesUs);
        QFETCH(QList<bool>, newSecond);
        SecondAligner aligner(500'000);
        for (qsizetype i = 0; i < wakesUs.size(); ++i) {
            const auto wake = aligner.wake(wakesUs[i]);
            QVERIFY2(wake.newSecond == newSecond[i], qPrintable(QString::number(wakesUs[i])));
            QCOMPARE(wake.sleepUs, SecondAligner::usUntilNextSecond(wakesUs[i]));
        }
    }

    void pulseTicksOncePerSecondOfTheClock()
    {
        FakeClock clock(QDateTime(QDate(2026, 12, 11), QTime(23, 59, 58, 400)));
        SecondPulse pulse(clock);
        QSignalSpy seconds(&pulse, &SecondPulse::second);

        const auto lastSecondIsTheClocks
            = [&] { return seconds.last().at(0).toLongLong() == clock.now().toSecsSinceEpoch(); };

        pulse.wake(); // still the same second: nothing
        QCOMPARE(seconds.size(), 0);
        for (int i = 1; i <= 5; ++i) { // across midnight
            clock.advanceSecond();
            pulse.wake();
            pulse.wake();
            QCOMPARE(seconds.size(), i);
            QVERIFY(lastSecondIsTheClocks());
        }
        clock.set(clock.now().addSecs(-3600)); // set back an hour
        pulse.wake();
        QCOMPARE(seconds.size(), 6);
        QVERIFY(lastSecondIsTheClocks());
        clock.set(clock.now().addDays(1)); // forward a day
        pulse.wake();
        QCOMPARE(seconds.size(), 7);
        QVERIFY(lastSecondIsTheClocks());
    }

    // Every sleep is aimed at the next wall-clock second, by a single shot: read at x.300, it
    // sleeps 700 ms. A plain repeating 1000 ms timer would keep whatever phase it started with,
    // drift, and now and then let a second pass without a tick.
    void pulseSleepsUntilTheNextSecond_data()
    {
        QTest::addColumn<int>("msIntoSecond");
        QTest::addColumn<int>("sleepMs");
        QTest::newRow("x.000") << 0 << 1000;
        QTest::newRow("x.001") << 1 << 999;
        QTest::newRow("x.300") << 300 << 700;
        QTest::newRow("x.500") << 500 << 500;
        QTest::newRow("x.998") << 998 << 2;
        QTest::newRow("x.999") << 999 << 1;
    }
    void pulseSleepsUntilTheNextSecond()
    {
        QFETCH(int, msIntoSecond);
        QFETCH(int, sleepMs);
        const auto sleepsFor = [&](qint64 ms) {
            return pulseSleeps(ms * 1000) ? QString() : u"sleeps %1 us"_s.arg(pulse->lastSleepUs());
        };
        const QDateTime start(QDate(2026, 12, 11), QTime(10, 0, 0).addMSecs(msIntoSecond));
        FakeClock clock(start);
        pulse = std::make_unique<SecondPulse>(clock);
        QVERIFY2(sleepsFor(sleepMs).isEmpty(), "from the start");
        // Woken in the same second, or late by one or several: aimed at the next one again.
        for (const qint64 later : {0, 1000, 1000, 7000}) {
            clock.advanceMs(later);
            pulse->wake();
            QVERIFY2(sleepsFor(sleepMs).isEmpty(), qPrintable(QString::number(later)));
        }
        // Early or late by a few milliseconds, the next sleep makes up for it.
        clock.set(start.addMSecs(1000 - msIntoSecond - 3));
        pulse->wake();
        QVERIFY(sleepsFor(3).isEmpty());
        clock.set(start.addMSecs(1000 - msIntoSecond + 4));
        pulse->wake();
        QVERIFY(sleepsFor(996).isEmpty());
    }

    // A clock that reads finer than milliseconds is slept to the microsecond: a sleep rounded
    // to whole milliseconds would hold each tick up to a millisecond past its second.
    void pulseSleepsToTheMicrosecond()
    {
        MicrosecondClock clock(1'765'447'200'300'250); // x.300250
        pulse = std::make_unique<SecondPulse>(clock);
        QVERIFY(pulseSleeps(699'750));
        clock.nowUsValue += 699'749; // a microsecond short: not yet, sleep the rest
        QSignalSpy seconds(pulse.get(), &SecondPulse::second);
        pulse->wake();
        QCOMPARE(seconds.size(), 0);
        QVERIFY(pulseSleeps(1));
        clock.nowUsValue += 1;
        pulse->wake();
        QCOMPARE(seconds.size(), 1);
        QVERIFY(pulseSleeps(1'000'000));
    }

    // On the machine's own clock, each sleep ends of itself and is aimed again, so the seconds
    // come one after another, each told once, none left out, each soon after it begins. A
    // stall of the machine holds up any program's seconds; a sleeper beside the pulse, and the
    // time the pulse's thread waited for a core, tell such a stall from a fault of the pulse.
    void pulseTicksOnTheRealClock()
    {
        SystemClock clock;
        SecondPulse realPulse(clock);
        const qint64 first = SecondAligner::secondOf(clock.nowUs()) + 1;
        const qint64 last = first + 2;
        SecondSleeper sleeper(last);
        Watch watch;
        watch.startRunQueueWaitUs = runQueueWaitUs();
        // The program's own event loop: QTRY_VERIFY's loop sleeps 10 ms between its rounds,
        // and would make the ticks late itself.
        QEventLoop loop;
        connect(&realPulse, &SecondPulse::second, &loop, [&](qint64 second) {
            watch.ticks.append({second, clock.nowUs(), runQueueWaitUs()});
            if (second >= last)
                loop.quit();
        });
        // Only for a pulse that has stopped; a stall of the machine is waited out.
        QTimer::singleShot(std::chrono::seconds(last - first + 10), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
        watch.endUs = clock.nowUs();
        watch.endRunQueueWaitUs = runQueueWaitUs();
        watch.sleeperWakesUs = sleeper.wakesUs();

        QList<qint64> excused;
        const QList<Fault> faults = faultsOf(watch, first, last, realClockAllowanceUs, &excused);
        if (!excused.isEmpty()) {
            QStringList seconds;
            for (const qint64 second : excused)
                seconds << QString::number(second);
            qInfo("the machine itself was late in seconds %s", qPrintable(seconds.join(u", ")));
        }
        QStringList said;
        for (const Fault &fault : faults)
            said << u"second %1: %2"_s.arg(fault.second).arg(fault.what);
        QVERIFY2(faults.isEmpty(), qPrintable(said.join(u"; ")));
    }

    // The judge of the watch above, on watches made up: a skip or lateness the machine shared
    // is excused, one it did not share is a fault, and a second told twice or too early is a
    // fault whatever the machine did.
    void realClockWatchTellsStallsFromFaults_data()
    {
        QTest::addColumn<QList<Tick>>("ticks");
        QTest::addColumn<QList<qint64>>("sleeperWakesUs");
        QTest::addColumn<qint64>("endUs");
        QTest::addColumn<QList<qint64>>("faultySeconds");
        // Seconds 1 to 3 are watched; times are microseconds from the start of second 0.
        const auto tick = [](qint64 second, qint64 atUs, qint64 waitedUs = 0) {
            return Tick{second, atUs, waitedUs};
        };
        const QList<qint64> punctualSleeper{1'000'100, 2'000'100, 3'000'100};
        const qint64 end = 3'001'000;
        QTest::newRow("punctual") << QList<Tick>{tick(1, 1'000'200), tick(2, 2'000'200),
                                                 tick(3, 3'000'200)}
                                  << punctualSleeper << end << QList<qint64>{};
        QTest::newRow("a second left out while the machine ran")
            << QList<Tick>{tick(1, 1'000'200), tick(3, 3'000'200)} << punctualSleeper << end
            << QList<qint64>{2};
        QTest::newRow("a second left out in a stall of the machine")
            << QList<Tick>{tick(1, 1'000'200), tick(3, 3'200'000)}
            << QList<qint64>{1'000'100, 3'199'000} << qint64(3'201'000) << QList<qint64>{};
        QTest::newRow("a second left out while the pulse's thread waited for a core")
            << QList<Tick>{tick(1, 1'000'200), tick(3, 3'000'200, 2'100'000)} << punctualSleeper
            << end << QList<qint64>{};
        QTest::newRow("a second told twice") << QList<Tick>{tick(1, 1'000'200), tick(2, 2'000'200),
                                                            tick(2, 2'000'300), tick(3, 3'000'200)}
                                             << punctualSleeper << end << QList<qint64>{2};
        QTest::newRow("a second told before it began")
            << QList<Tick>{tick(1, 1'000'200), tick(2, 1'999'000), tick(3, 3'000'200)}
            << punctualSleeper << end << QList<qint64>{2};
        QTest::newRow("late while the machine was on time")
            << QList<Tick>{tick(1, 1'000'200), tick(2, 2'300'000), tick(3, 3'000'200)}
            << punctualSleeper << end << QList<qint64>{2};
        QTest::newRow("late as the machine was")
            << QList<Tick>{tick(1, 1'000'200), tick(2, 2'300'000), tick(3, 3'000'200)}
            << QList<qint64>{1'000'100, 2'299'000, 3'000'100} << end << QList<qint64>{};
        QTest::newRow("stopped while the machine ran")
            << QList<Tick>{tick(1, 1'000'200)} << punctualSleeper << qint64(13'000'000)
            << QList<qint64>{2, 3};
        QTest::newRow("stopped with the machine")
            << QList<Tick>{tick(1, 1'000'200)} << QList<qint64>{1'000'100} << qint64(13'000'000)
            << QList<qint64>{};
    }
    void realClockWatchTellsStallsFromFaults()
    {
        QFETCH(QList<Tick>, ticks);
        QFETCH(QList<qint64>, sleeperWakesUs);
        QFETCH(qint64, endUs);
        QFETCH(QList<qint64>, faultySeconds);
        Watch watch;
        watch.ticks = ticks;
        watch.sleeperWakesUs = sleeperWakesUs;
        watch.endUs = endUs;
        watch.endRunQueueWaitUs = ticks.last().runQueueWaitUs;
        QList<qint64> found;
        for (const Fault &fault : faultsOf(watch, 1, 3, realClockAllowanceUs))
            found << fault.second;
        QCOMPARE(found, faultySeconds);
    }

    // A listener that sits in a modal box must not stop the seconds: the pulse is re-armed
    // before the listeners hear of the new second.
    void pulseIsReArmedBeforeListenersRun()
    {
        FakeClock clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0, 300)));
        SecondPulse pulse(clock);
        bool sleepingInsideListener = false;
        connect(&pulse, &SecondPulse::second, this,
                [&] { sleepingInsideListener = pulse.isSleeping(); });
        clock.advanceSecond();
        pulse.wake();
        QVERIFY(sleepingInsideListener);
    }

    void cleanup() { pulse.reset(); }

private:
    // How late a tick may be beyond the machine's own lateness: the event loop's way from the
    // timer's descriptor to the listener.
    static constexpr qint64 realClockAllowanceUs = 20'000;

    bool pulseSleeps(qint64 us) const { return pulse->isSleeping() && pulse->lastSleepUs() == us; }

    std::unique_ptr<SecondPulse> pulse;
};

QTEST_GUILESS_MAIN(SecondPulseTest)
#include "tst_second_pulse.moc"
