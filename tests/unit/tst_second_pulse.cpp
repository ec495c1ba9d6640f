// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"
#include "platform/second_pulse.h"
#include "platform/system_clock.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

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

} // namespace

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
    // come one after another, none left out.
    void pulseTicksOnTheRealClock()
    {
        SystemClock clock;
        SecondPulse realPulse(clock);
        QList<qint64> seconds;
        connect(&realPulse, &SecondPulse::second, this,
                [&](qint64 second) { seconds.append(second); });
        QTRY_VERIFY_WITH_TIMEOUT(seconds.size() >= 3, 6000);
        for (qsizetype i = 1; i < seconds.size(); ++i)
            QCOMPARE(seconds[i], seconds[i - 1] + 1);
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
    bool pulseSleeps(qint64 us) const { return pulse->isSleeping() && pulse->lastSleepUs() == us; }

    std::unique_ptr<SecondPulse> pulse;
};

QTEST_GUILESS_MAIN(SecondPulseTest)
#include "tst_second_pulse.moc"
