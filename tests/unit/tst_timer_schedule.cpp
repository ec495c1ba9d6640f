// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"
#include "platform/time/timer_schedule.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace ticora;
using namespace ticora::testing;

namespace {

constexpr qint64 day = 24 * 3600;

const QDateTime start(QDate(2026, 12, 11), QTime(9, 5, 7));

// The schedule on a clock that stands still until a move sets it on by that many seconds and
// hands in the second it is then in, as the pulse does when it wakes.
struct Schedule {
    explicit Schedule(const QDateTime &startTime = start)
        : clock(startTime)
        , timers(clock)
    {}

    void move(qint64 seconds)
    {
        clock.set(clock.now().addSecs(seconds));
        timers.secondBegan(clock.now().toSecsSinceEpoch());
    }

    // Records the time of day each tick of the timer is told, and does whatever else asked.
    void record(const QString &timer, QStringList &told, std::function<void()> also = {})
    {
        timers.onTick(timer, [this, &told, also = std::move(also)] {
            told << timers.now().toString(u"HH:mm:ss"_s);
            if (also)
                also();
        });
    }

    FakeClock clock;
    TimerSchedule timers;
};

// What a timer's handler does to it.
enum class Handling { LeavesItAlone, StopsIt, StartsItAfresh };

} // namespace

Q_DECLARE_METATYPE(MissedSeconds)
Q_DECLARE_METATYPE(Handling)

class TimerScheduleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Started at 09:05:07; each move sets the clock on (or back) by that many seconds. A timer
    // ticks once its interval has passed, in whole seconds, counted from its start or its last
    // tick; seconds the program could not look at the clock in are one second to a timer that
    // skips them, and ticked late, each told as its own time, by one that replays them.
    void ticksOnceItsIntervalHasPassed_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<MissedSeconds>("missed");
        QTest::addColumn<QList<qint64>>("moves");
        QTest::addColumn<QStringList>("told");
        const auto skipped = MissedSeconds::Skipped;
        const auto replayed = MissedSeconds::Replayed;
        const QList<qint64> sixSeconds{1, 1, 1, 1, 1, 1};
        QTest::newRow("every second") << 1000 << skipped << QList<qint64>{1, 1, 1}
                                      << QStringList{u"09:05:08"_s, u"09:05:09"_s, u"09:05:10"_s};
        QTest::newRow("every third second")
            << 3000 << skipped << sixSeconds << QStringList{u"09:05:10"_s, u"09:05:13"_s};
        QTest::newRow("part of a second is a second")
            << 500 << skipped << QList<qint64>{1, 1} << QStringList{u"09:05:08"_s, u"09:05:09"_s};
        QTest::newRow("2.5 seconds is three")
            << 2500 << skipped << sixSeconds << QStringList{u"09:05:10"_s, u"09:05:13"_s};
        QTest::newRow("stopped") << 0 << replayed << QList<qint64>{1, 5, 1} << QStringList{};
        QTest::newRow("below zero is stopped")
            << -1000 << replayed << QList<qint64>{1, 5, 1} << QStringList{};

        QTest::newRow("a gap, skipped") << 1000 << skipped << QList<qint64>{1, 3, 1}
                                        << QStringList{u"09:05:08"_s, u"09:05:11"_s, u"09:05:12"_s};
        QTest::newRow("a gap, replayed") << 1000 << replayed << QList<qint64>{1, 3, 1}
                                         << QStringList{u"09:05:08"_s, u"09:05:09"_s, u"09:05:10"_s,
                                                        u"09:05:11"_s, u"09:05:12"_s};
        QTest::newRow("a gap, skipped, every other second")
            << 2000 << skipped << QList<qint64>{1, 4} << QStringList{u"09:05:12"_s};
        QTest::newRow("a gap, replayed, every other second")
            << 2000 << replayed << QList<qint64>{1, 4} << QStringList{u"09:05:09"_s, u"09:05:11"_s};
        // A clock set back lives its seconds again, and a gap after that counts from there.
        QTest::newRow("set back") << 1000 << replayed << QList<qint64>{1, -3, 1}
                                  << QStringList{u"09:05:08"_s, u"09:05:05"_s, u"09:05:06"_s};
        QTest::newRow("set back, then a gap")
            << 1000 << replayed << QList<qint64>{1, -3, 4}
            << QStringList{u"09:05:08"_s, u"09:05:05"_s, u"09:05:06"_s,
                           u"09:05:07"_s, u"09:05:08"_s, u"09:05:09"_s};
    }
    void ticksOnceItsIntervalHasPassed()
    {
        QFETCH(int, intervalMs);
        QFETCH(MissedSeconds, missed);
        QFETCH(QList<qint64>, moves);
        QFETCH(QStringList, told);
        Schedule s;
        s.timers.add(u"t"_s, intervalMs, missed);
        QStringList ticks;
        s.record(u"t"_s, ticks);
        for (const qint64 move : moves)
            s.move(move);
        QCOMPARE(ticks, told);
        QCOMPARE(s.timers.now(), s.clock.now());
    }

    // However long the gap, a timer that replays it ticks for the last day of it at the most:
    // a day brings each time of day round once, more would only repeat it.
    void replaysTheLastDayAtMost_data()
    {
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QDateTime>("firstTold");
        QTest::newRow("a day less a second") << day - 1 << int(day - 1) << start.addSecs(1);
        QTest::newRow("a day") << day << int(day) << start.addSecs(1);
        QTest::newRow("a day and a second") << day + 1 << int(day) << start.addSecs(2);
        QTest::newRow("three days") << 3 * day << int(day) << start.addSecs(2 * day + 1);
    }
    void replaysTheLastDayAtMost()
    {
        QFETCH(qint64, gap);
        QFETCH(int, ticks);
        QFETCH(QDateTime, firstTold);
        Schedule s;
        s.timers.add(u"t"_s, 1000, MissedSeconds::Replayed);
        QList<QDateTime> told;
        s.timers.onTick(u"t"_s, [&] { told << s.timers.now(); });
        s.move(gap);
        QCOMPARE(told.size(), ticks);
        QCOMPARE(told.constFirst(), firstTold);
        QCOMPARE(told.constLast(), start.addSecs(gap));
    }

    // A handler that stops its timer, or starts it afresh, while a gap is being replayed ends
    // the replay: the rest of the gap is no longer missed. Started afresh, it ticks again a
    // second later.
    void aHandlerEndsTheReplay_data()
    {
        QTest::addColumn<Handling>("at09_05_10");
        QTest::addColumn<QStringList>("told");
        const QStringList untilThen{u"09:05:08"_s, u"09:05:09"_s, u"09:05:10"_s};
        QTest::newRow("left alone")
            << Handling::LeavesItAlone
            << untilThen + QStringList{u"09:05:11"_s, u"09:05:12"_s, u"09:05:13"_s, u"09:05:14"_s};
        QTest::newRow("stopped") << Handling::StopsIt << untilThen;
        QTest::newRow("started afresh")
            << Handling::StartsItAfresh << untilThen + QStringList{u"09:05:14"_s};
    }
    void aHandlerEndsTheReplay()
    {
        QFETCH(Handling, at09_05_10);
        QFETCH(QStringList, told);
        Schedule s;
        s.timers.add(u"t"_s, 1000, MissedSeconds::Replayed);
        QStringList ticks;
        s.record(u"t"_s, ticks, [&] {
            if (ticks.constLast() != u"09:05:10"_s || at09_05_10 == Handling::LeavesItAlone)
                return;
            s.timers.setInterval(u"t"_s, at09_05_10 == Handling::StopsIt ? 0 : 1000);
        });
        s.move(1);
        s.move(5); // 09:05:09 to 09:05:12 missed
        s.move(1);
        QCOMPARE(ticks, told);
    }

    // A handler waits in a box while later seconds are ticked from inside it, whatever the
    // clock does: its timer does not tick again inside itself, the others go on, and what they
    // are told is the present. Once the handler is done, the seconds it waited through are
    // not missed.
    void aWaitingHandlerIsNotTickedAgain_data()
    {
        QTest::addColumn<QList<qint64>>("movesWhileWaiting");
        QTest::newRow("a few seconds") << QList<qint64>{1, 1, 1};
        QTest::newRow("set back onto its second") << QList<qint64>{1, -2, 1};
        QTest::newRow("set back a day") << QList<qint64>{-day, 1};
        QTest::newRow("a day ahead at once") << QList<qint64>{day, 1};
        QTest::newRow("three days ahead at once") << QList<qint64>{3 * day};
    }
    void aWaitingHandlerIsNotTickedAgain()
    {
        QFETCH(QList<qint64>, movesWhileWaiting);
        Schedule s;
        s.timers.add(u"alarm"_s, 1000, MissedSeconds::Replayed);
        s.timers.add(u"clock"_s, 1000, MissedSeconds::Skipped);
        QStringList alarmTold;
        QList<QDateTime> clockTold;
        QList<QDateTime> clockRead;
        s.record(u"alarm"_s, alarmTold, [&] {
            if (alarmTold.size() > 1)
                return;
            const auto present = s.timers.present();
            for (const qint64 move : movesWhileWaiting) {
                s.move(move);
                clockRead << s.clock.now();
            }
        });
        s.timers.onTick(u"clock"_s, [&] { clockTold << s.timers.now(); });

        s.move(2); // the alarm's late tick of 09:05:08 waits
        QCOMPARE(alarmTold, QStringList{u"09:05:08"_s});
        // The clock's own tick of 09:05:09 comes after the alarm's wait, told the present.
        QCOMPARE(clockTold, clockRead + QList<QDateTime>{s.clock.now()});
        s.move(1);
        QCOMPARE(alarmTold.size(), 2);
        QCOMPARE(alarmTold.constLast(), s.clock.now().toString(u"HH:mm:ss"_s));
    }

    // A tick told a missed second is told its time of then; a box it opens lives in the
    // present, and once that is closed the missed second is told again.
    void theReplayedSecondIsToldUntilAWaitBegins()
    {
        Schedule s;
        s.timers.add(u"t"_s, 1000, MissedSeconds::Replayed);
        QList<QDateTime> told;
        s.timers.onTick(u"t"_s, [&] {
            told << s.timers.now();
            {
                const auto present = s.timers.present();
                told << s.timers.now();
            }
            told << s.timers.now();
        });
        s.move(2);
        const QDateTime missed = start.addSecs(1);
        const QDateTime now = start.addSecs(2);
        QCOMPARE(told, (QList<QDateTime>{missed, now, missed, now, now, now}));
    }

    // Started, or started afresh, a timer leaves the seconds before alone, however many the
    // clock went through since it was stopped or last ticked.
    void startingLeavesEarlierSecondsAlone_data()
    {
        QTest::addColumn<qint64>("gapBeforeStart");
        QTest::addColumn<bool>("restarted"); // or started from stopped
        QTest::newRow("started an hour after it stopped") << qint64(3600) << false;
        QTest::newRow("restarted in a gap of an hour") << qint64(3600) << true;
        QTest::newRow("started in a gap of three days") << 3 * day << false;
    }
    void startingLeavesEarlierSecondsAlone()
    {
        QFETCH(qint64, gapBeforeStart);
        QFETCH(bool, restarted);
        Schedule s;
        s.timers.add(u"t"_s, restarted ? 1000 : 0, MissedSeconds::Replayed);
        QStringList ticks;
        s.record(u"t"_s, ticks);
        s.clock.set(s.clock.now().addSecs(gapBeforeStart));
        s.timers.setInterval(u"t"_s, 1000);
        s.move(1);
        QCOMPARE(ticks, QStringList{s.clock.now().toString(u"HH:mm:ss"_s)});
    }

    // Timers count the seconds of the local wall clock: an hour it jumps over (summer time
    // begins) is missed by the second, and replayed as the times of day it skipped; an hour it
    // goes back over (summer time ends) comes again, and is ticked through again.
    void countsTheSecondsOfTheWallClock_data()
    {
        QTest::addColumn<QDateTime>("startTime");
        QTest::addColumn<MissedSeconds>("missed");
        QTest::addColumn<int>("ticks"); // over the three seconds after the start
        QTest::addColumn<QStringList>("sometimesTold");
        const QTimeZone berlin("Europe/Berlin");
        // 01:59:59 is followed by 03:00:00.
        const QDateTime spring(QDate(2027, 3, 28), QTime(1, 59, 58), berlin);
        QTest::newRow("summer time begins, replayed")
            << spring << MissedSeconds::Replayed << 3 + 3600
            << QStringList{u"01:59:59"_s, u"02:00:00"_s, u"02:59:59"_s, u"03:00:00"_s};
        QTest::newRow("summer time begins, skipped")
            << spring << MissedSeconds::Skipped << 3
            << QStringList{u"01:59:59"_s, u"03:00:00"_s, u"03:00:01"_s};
        // 02:59:59 summer time is followed by 02:00:00.
        QTest::newRow("summer time ends, replayed")
            << QDateTime(QDate(2027, 10, 31), QTime(0, 59, 58), QTimeZone::utc()).toTimeZone(berlin)
            << MissedSeconds::Replayed << 3
            << QStringList{u"02:59:59"_s, u"02:00:00"_s, u"02:00:01"_s};
    }
    void countsTheSecondsOfTheWallClock()
    {
        QFETCH(QDateTime, startTime);
        QFETCH(MissedSeconds, missed);
        QFETCH(int, ticks);
        QFETCH(QStringList, sometimesTold);
        QVERIFY(startTime.isValid());
        Schedule s(startTime);
        s.timers.add(u"t"_s, 1000, missed);
        QStringList told;
        s.record(u"t"_s, told);
        s.move(1);
        s.move(1);
        s.move(1);
        QCOMPARE(told.size(), ticks);
        for (const QString &time : sometimesTold)
            QVERIFY2(told.contains(time), qPrintable(time));
    }
};

QTEST_GUILESS_MAIN(TimerScheduleTest)
#include "tst_timer_schedule.moc"
