// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "clock/clock_line.h"
#include "fixture.h"
#include "reminder/reminder.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace ticora;
using namespace ticora::testing;

namespace {

const ShownBox incomplete{u"请输入完整信息！"_s, BoxKind::Error, u"错误"_s};

struct ReminderState {
    int alarmInterval;
    bool armDisabled;
    bool disarmDisabled;
    bool operator==(const ReminderState &) const = default;
};

constexpr ReminderState initial{0, false, false};
constexpr ReminderState armed{1000, true, false};
constexpr ReminderState notArmed{0, false, true};

ReminderState stateOf(Platform &p)
{
    return {p.interval(u"时钟1"_s), p.isDisabled(u"按钮1"_s), p.isDisabled(u"按钮2"_s)};
}

// A move of the clock: on by that many seconds, then, if named, into that time zone.
struct ClockMove {
    qint64 seconds;
    QByteArray zone;
};

} // namespace

Q_DECLARE_METATYPE(ClockMove)

namespace QTest {
template <> char *toString(const ReminderState &s)
{
    const QByteArray text = "{interval " + QByteArray::number(s.alarmInterval) + ", 确定 "
                            + (s.armDisabled ? "disabled" : "enabled") + ", 取消 "
                            + (s.disarmDisabled ? "disabled" : "enabled") + "}";
    return qstrdup(text.constData());
}
} // namespace QTest

class ReminderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTextIsZeroAndOnlyIntegersCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("value");
        QTest::newRow("empty") << QString() << std::optional(0);
        QTest::newRow("plain") << u"17"_s << std::optional(17);
        QTest::newRow("leading zero") << u"08"_s << std::optional(8);
        QTest::newRow("negative") << u"-5"_s << std::optional(-5);
        QTest::newRow("largest int") << u"2147483647"_s << std::optional(2147483647);
        QTest::newRow("beyond int") << u"2147483648"_s << std::optional<int>();
        QTest::newRow("far beyond") << QString(400, u'9') << std::optional<int>();
        QTest::newRow("lone minus") << u"-"_s << std::optional<int>();
        QTest::newRow("a space") << u" "_s << std::optional<int>();
    }
    void emptyTextIsZeroAndOnlyIntegersCount()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, value);
        QCOMPARE(toInteger(text), value);
    }

    // Validation stops at the first empty box of hour, minute, second and text, says so once,
    // and changes nothing.
    void armingRefusesAnEmptyRequiredBox_data()
    {
        QTest::addColumn<QStringList>("boxes"); // hour, minute, second, text
        QTest::newRow("hour") << QStringList{{}, u"5"_s, u"7"_s, u"tea"_s};
        QTest::newRow("minute") << QStringList{u"9"_s, {}, u"7"_s, u"tea"_s};
        QTest::newRow("second") << QStringList{u"9"_s, u"5"_s, {}, u"tea"_s};
        QTest::newRow("text") << QStringList{u"9"_s, u"5"_s, u"7"_s, {}};
        QTest::newRow("hour and text") << QStringList{{}, u"5"_s, u"7"_s, {}};
        QTest::newRow("all") << QStringList{{}, {}, {}, {}};
    }
    void armingRefusesAnEmptyRequiredBox()
    {
        QFETCH(QStringList, boxes);
        Fixture f;
        f.fill(boxes[0], boxes[1], boxes[2], boxes[3], u"/music/a.mp3"_s);
        onArmClicked(*f.platform);
        QCOMPARE(f.box->shown, std::vector{incomplete});
        QCOMPARE(stateOf(*f.platform), initial);
        QVERIFY(f.player->prepared.isEmpty());
        QVERIFY(f.box->prepared.empty()); // the error box is not built ahead
        QCOMPARE(f.platform->content(u"编辑框5"_s), u"/music/a.mp3"_s);
    }

    void armingAcceptsAnyNonEmptyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("music");
        QTest::newRow("one space, no music") << u" "_s << QString();
        QTest::newRow("music path never looked at") << u"tea"_s << u"no such file"_s;
    }
    void armingAcceptsAnyNonEmptyText()
    {
        QFETCH(QString, text);
        QFETCH(QString, music);
        Fixture f;
        f.fill(u"9"_s, u"5"_s, u"8"_s, text, music);
        onArmClicked(*f.platform);
        QVERIFY(f.box->shown.empty());
        QCOMPARE(stateOf(*f.platform), armed);
        QCOMPARE(f.player->prepared, QStringList{music}); // ready to play, nothing played yet
        QVERIFY(f.player->log.isEmpty());
    }

    void disarmingStopsTheAlarmTimer()
    {
        Fixture f;
        onDisarmClicked(*f.platform); // from the initial state
        QCOMPARE(stateOf(*f.platform), notArmed);

        f.fill(u"9"_s, u"5"_s, u"9"_s, u"tea"_s);
        onArmClicked(*f.platform);
        onDisarmClicked(*f.platform);
        QCOMPARE(stateOf(*f.platform), notArmed);
        f.nextSecond();
        f.nextSecond();
        QVERIFY(f.box->shown.empty()); // 09:05:09 passes without a word
        QVERIFY(f.player->log.isEmpty());
    }

    // The alarm compares whole numbers, to the second, reading the boxes as they are then.
    void alarmFiresOnlyAtItsExactSecond_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QStringList>("boxes"); // hour, minute, second
        QTest::addColumn<bool>("fires");
        const QTime t(10, 30, 0);
        QTest::newRow("exact") << t << QStringList{u"10"_s, u"30"_s, u"0"_s} << true;
        QTest::newRow("leading zeros")
            << QTime(8, 5, 9) << QStringList{u"08"_s, u"05"_s, u"09"_s} << true;
        QTest::newRow("hour off") << t << QStringList{u"11"_s, u"30"_s, u"0"_s} << false;
        QTest::newRow("minute off") << t << QStringList{u"10"_s, u"31"_s, u"0"_s} << false;
        QTest::newRow("second off") << t << QStringList{u"10"_s, u"30"_s, u"1"_s} << false;
        QTest::newRow("hour 24") << QTime(0, 30, 0) << QStringList{u"24"_s, u"30"_s, u"0"_s}
                                 << false;
        QTest::newRow("minute 60") << t << QStringList{u"10"_s, u"60"_s, u"0"_s} << false;
        QTest::newRow("negative") << t << QStringList{u"-10"_s, u"30"_s, u"0"_s} << false;
        QTest::newRow("beyond int") << t << QStringList{u"4294967306"_s, u"30"_s, u"0"_s} << false;
        QTest::newRow("lone minus")
            << QTime(0, 30, 0) << QStringList{u"-"_s, u"30"_s, u"0"_s} << false;
        QTest::newRow("emptied hour is 0")
            << QTime(0, 30, 0) << QStringList{QString(), u"30"_s, u"0"_s} << true;
        QTest::newRow("emptied second is 0")
            << t << QStringList{u"10"_s, u"30"_s, QString()} << true;
    }
    void alarmFiresOnlyAtItsExactSecond()
    {
        QFETCH(QTime, now);
        QFETCH(QStringList, boxes);
        QFETCH(bool, fires);
        Fixture f(QDateTime(QDate(2026, 12, 11), now));
        f.fill(u"1"_s, u"1"_s, u"1"_s, u"stand up"_s);
        onArmClicked(*f.platform);
        // Boxes edited while armed are what counts.
        f.platform->setContent(u"编辑框1"_s, boxes[0]);
        f.platform->setContent(u"编辑框2"_s, boxes[1]);
        f.platform->setContent(u"编辑框3"_s, boxes[2]);
        onAlarmTick(*f.platform);
        QCOMPARE(f.box->shown.size(), std::size_t(fires));
        QCOMPARE(stateOf(*f.platform), fires ? notArmed : armed);
    }

    // Armed a few seconds ahead, the pulse of the clock brings the alert exactly once: music
    // on, the box, music off, disarmed.
    void alertRunsOnceAtItsSecond()
    {
        Fixture f;
        f.platform->showWindow();
        f.fill(u"9"_s, u"5"_s, u"10"_s, u"stand up"_s, u"/music/闹钟 #1.mp3"_s);
        onArmClicked(*f.platform);
        QStringList logWhileOpen;
        int cuesWhileOpen = 0;
        f.box->whileOpen = [&] {
            logWhileOpen = f.player->log;
            cuesWhileOpen = f.player->cues;
        };

        f.nextSecond(); // :08
        f.nextSecond(); // :09
        QVERIFY(f.box->shown.empty());
        f.nextSecond(); // :10
        QCOMPARE(f.box->shown,
                 (std::vector<ShownBox>{{u"stand up"_s, BoxKind::Alert, u"Ticora"_s}}));
        // The box built ahead at arming is the one that showed.
        QCOMPARE(f.box->prepared, (std::vector<ShownBox>{{{}, BoxKind::Alert, u"Ticora"_s}}));
        QCOMPARE(logWhileOpen, QStringList{u"play -1 /music/闹钟 #1.mp3"_s});
        // The music was cued by its box's reaching the screen.
        QCOMPARE(cuesWhileOpen, 1);
        QCOMPARE(f.player->log, (QStringList{u"play -1 /music/闹钟 #1.mp3"_s, u"stop"_s}));
        QCOMPARE(stateOf(*f.platform), notArmed);

        // Once only: the same time a day later passes quietly until armed again.
        f.clock->set(f.clock->now().addDays(1).addSecs(-1));
        f.nextSecond();
        QCOMPARE(f.box->shown.size(), std::size_t(1));
        f.clock->set(f.clock->now().addDays(1).addSecs(-1));
        onArmClicked(*f.platform);
        f.nextSecond();
        QCOMPARE(f.box->shown.size(), std::size_t(2));
    }

    // The music stops as the box closes, however it was closed (the box's OK, Enter, Esc or
    // its close button all answer OK); without a music path nothing plays, and the stop is
    // still harmlessly asked for.
    void musicStopsWhenTheBoxCloses_data()
    {
        QTest::addColumn<QString>("music");
        QTest::addColumn<QStringList>("playerLog");
        QTest::newRow("music") << u"/m/a.mp3"_s << QStringList{u"play -1 /m/a.mp3"_s, u"stop"_s};
        QTest::newRow("no music") << QString() << QStringList{u"stop"_s};
    }
    void musicStopsWhenTheBoxCloses()
    {
        QFETCH(QString, music);
        QFETCH(QStringList, playerLog);
        Fixture f;
        f.fill(u"9"_s, u"5"_s, u"7"_s, u"tea"_s, music);
        onArmClicked(*f.platform);
        onAlarmTick(*f.platform);
        QCOMPARE(f.player->log, playerLog);
        QCOMPARE(f.player->playing, QString());
        QCOMPARE(stateOf(*f.platform), notArmed);
    }

    // While the box is open the seconds go on: the clock line follows, and the alarm, still
    // armed, finds only later seconds and stays quiet.
    void secondsGoOnWhileTheAlertIsOpen()
    {
        Fixture f;
        f.platform->showWindow();
        f.fill(u"9"_s, u"5"_s, u"8"_s, u"tea"_s);
        onArmClicked(*f.platform);
        QStringList clockLines;
        f.box->whileOpen = [&] {
            for (int i = 0; i < 3; ++i) {
                f.nextSecond();
                clockLines << f.platform->caption(u"标签7"_s);
            }
        };
        f.nextSecond();
        QCOMPARE(f.box->shown.size(), std::size_t(1));
        QCOMPARE(clockLines, (QStringList{u"当前时间：2026-12-11 09:05:09"_s,
                                          u"当前时间：2026-12-11 09:05:10"_s,
                                          u"当前时间：2026-12-11 09:05:11"_s}));
        QCOMPARE(stateOf(*f.platform), notArmed);
    }

    // Seconds the program could not look at the clock in (asleep, stopped, the clock stepped
    // over them) are ticked late, at the first wake-up after the gap: an alarm due in them
    // fires then, once, however long the gap; seconds before arming never count. Each move sets
    // the clock on (or back) by that many seconds and wakes the pulse.
    void missedSecondsFireLateAndOnce_data()
    {
        QTest::addColumn<QList<qint64>>("moves");
        QTest::addColumn<QTime>("due");
        QTest::addColumn<int>("armBefore");   // armed once this move set the clock, before it woke
        QTest::addColumn<int>("disarmAfter"); // the move after which it is disarmed; -1: never
        QTest::addColumn<int>("firesAt");     // the move whose wake-up opens the box; -1: never
        const qint64 hour = 3600;
        const qint64 day = 24 * hour;
        // Unless armBefore says otherwise, armed at 09:05:07; the first move is the tick of
        // 09:05:08.
        QTest::newRow("2 s, due in the gap")
            << QList<qint64>{1, 2, 1} << QTime(9, 5, 9) << -1 << -1 << 1;
        QTest::newRow("2 s, due where it lands")
            << QList<qint64>{1, 2, 1} << QTime(9, 5, 10) << -1 << -1 << 1;
        QTest::newRow("2 s, due after it")
            << QList<qint64>{1, 2, 1} << QTime(9, 5, 11) << -1 << -1 << 2;
        QTest::newRow("an hour, due in it")
            << QList<qint64>{1, hour, 1} << QTime(9, 35, 0) << -1 << -1 << 1;
        QTest::newRow("an hour, due a second after it")
            << QList<qint64>{1, hour, 1} << QTime(10, 5, 9) << -1 << -1 << 2;
        QTest::newRow("an hour, due before arming")
            << QList<qint64>{1, hour, 1} << QTime(9, 0, 0) << -1 << -1 << -1;
        QTest::newRow("23 h 59 min, its first second")
            << QList<qint64>{1, day - 60, 1} << QTime(9, 5, 9) << -1 << -1 << 1;
        QTest::newRow("23 h 59 min, its last second")
            << QList<qint64>{1, day - 60, 1} << QTime(9, 4, 7) << -1 << -1 << 1;
        QTest::newRow("23 h 59 min, due in the second it was armed in")
            << QList<qint64>{1, day - 60, 59} << QTime(9, 5, 7) << -1 << -1 << 2;
        QTest::newRow("a day, due in the second it was armed in")
            << QList<qint64>{1, day, 1} << QTime(9, 5, 7) << -1 << -1 << 1;
        QTest::newRow("a day, its first second")
            << QList<qint64>{1, day, 1} << QTime(9, 5, 9) << -1 << -1 << 1;
        QTest::newRow("three days")
            << QList<qint64>{1, 3 * day, 1, 1} << QTime(15, 0, 0) << -1 << -1 << 1;
        QTest::newRow("three days, from the first tick")
            << QList<qint64>{3 * day, 1, 1} << QTime(9, 5, 8) << -1 << -1 << 0;
        QTest::newRow("disarmed before the gap")
            << QList<qint64>{1, hour, 1} << QTime(9, 35, 0) << -1 << 0 << -1;
        QTest::newRow("three days, disarmed before")
            << QList<qint64>{1, 3 * day, 1} << QTime(15, 0, 0) << -1 << 0 << -1;
        // Clicked after the clock was stepped, before the next wake-up: the seconds stepped
        // over were not armed.
        QTest::newRow("armed after the clock stepped over it")
            << QList<qint64>{1, hour, 1} << QTime(9, 35, 0) << 1 << -1 << -1;
        QTest::newRow("armed after the gap, due after it")
            << QList<qint64>{1, hour, 1} << QTime(10, 5, 9) << 1 << -1 << 2;
        // A clock set back re-lives its seconds, and a gap after that counts from there.
        QTest::newRow("set back onto it")
            << QList<qint64>{1, -3, 1} << QTime(9, 5, 5) << -1 << -1 << 1;
        QTest::newRow("set back, then a gap over it")
            << QList<qint64>{1, -hour, hour / 2} << QTime(8, 30, 0) << -1 << -1 << 2;
    }
    void missedSecondsFireLateAndOnce()
    {
        QFETCH(QList<qint64>, moves);
        QFETCH(QTime, due);
        QFETCH(int, armBefore);
        QFETCH(int, disarmAfter);
        QFETCH(int, firesAt);
        Fixture f;
        f.platform->showWindow();
        f.fill(QString::number(due.hour()), QString::number(due.minute()),
               QString::number(due.second()), u"会议 ⏰"_s, u"/m/晨曲.mp3"_s);
        if (armBefore < 0)
            onArmClicked(*f.platform);

        qsizetype move = 0;
        QList<qsizetype> openedAt;
        bool presentInBox = false;
        QStringList musicInBox;
        f.box->whileOpen = [&] {
            openedAt << move;
            // Late or not, the box lives in the present.
            const QDateTime present = f.clock->now();
            presentInBox
                = f.platform->now() == present
                  && f.platform->caption(u"标签7"_s) == u"当前时间："_s + dateTimeText(present);
            musicInBox = f.player->log;
        };
        for (move = 0; move < moves.size(); ++move) {
            f.clock->set(f.clock->now().addSecs(moves[move]));
            if (move == armBefore)
                onArmClicked(*f.platform);
            f.platform->pulse().wake();
            // The clock line shows the present, not the seconds ticked late.
            QCOMPARE(f.platform->caption(u"标签7"_s),
                     u"当前时间："_s + dateTimeText(f.clock->now()));
            if (move == disarmAfter)
                onDisarmClicked(*f.platform);
        }

        if (firesAt < 0) {
            QVERIFY(f.box->shown.empty());
            QVERIFY(f.player->log.isEmpty());
            QCOMPARE(stateOf(*f.platform), disarmAfter < 0 ? armed : notArmed);
            return;
        }
        QCOMPARE(openedAt, QList<qsizetype>{firesAt});
        QCOMPARE(f.box->shown, (std::vector<ShownBox>{{u"会议 ⏰"_s, BoxKind::Alert, u"Ticora"_s}}));
        QCOMPARE(musicInBox, QStringList{u"play -1 /m/晨曲.mp3"_s});
        QCOMPARE(f.player->log, (QStringList{u"play -1 /m/晨曲.mp3"_s, u"stop"_s}));
        QCOMPARE(f.player->playing, QString());
        QCOMPARE(stateOf(*f.platform), notArmed);
        QVERIFY(presentInBox);
    }

    // The local clock jumps at the changes to and from summer time, and when the time zone is
    // changed: a time of day it jumps over fires once, at the first second after the jump; one
    // that comes twice fires at the first of the two. Armed at start; each move sets the
    // clock on by that many seconds, or into another time zone, and wakes the pulse.
    void wallClockJumpsFireOnce_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QTime>("due");
        QTest::addColumn<QList<ClockMove>>("moves");
        QTest::addColumn<int>("firesAt"); // the move whose wake-up opens the box
        QTest::addColumn<QTime>("told");  // the time of day the alarm was told it was then
        const QTimeZone berlin("Europe/Berlin");
        const QTimeZone newYork("America/New_York");
        const auto seconds = [](int count) { return QList<ClockMove>(count, ClockMove{1, {}}); };

        // Berlin's summer time begins on 28 March 2027: 01:59:59 is followed by 03:00:00.
        const QDateTime berlinSpring(QDate(2027, 3, 28), QTime(1, 59, 50), berlin);
        QTest::newRow("Berlin spring, due in the hour skipped")
            << berlinSpring << QTime(2, 0, 10) << seconds(20) << 9 << QTime(2, 0, 10);
        QTest::newRow("Berlin spring, due at its last second")
            << berlinSpring << QTime(2, 59, 59) << seconds(20) << 9 << QTime(2, 59, 59);
        QTest::newRow("Berlin spring, due just before it")
            << berlinSpring << QTime(1, 59, 59) << seconds(20) << 8 << QTime(1, 59, 59);
        QTest::newRow("Berlin spring, due as it ends")
            << berlinSpring << QTime(3, 0, 0) << seconds(20) << 9 << QTime(3, 0, 0);
        QTest::newRow("Berlin spring, due just after it")
            << berlinSpring << QTime(3, 0, 1) << seconds(20) << 10 << QTime(3, 0, 1);
        // New York's begins on 14 March 2027, at 2 o'clock too.
        QTest::newRow("New York spring, due in the hour skipped")
            << QDateTime(QDate(2027, 3, 14), QTime(1, 59, 55), newYork) << QTime(2, 30, 0)
            << seconds(10) << 4 << QTime(2, 30, 0);

        // Berlin's ends on 31 October 2027: 02:59:59 summer time is followed by 02:00:00.
        QTest::newRow("Berlin autumn, due in the hour that comes twice")
            << QDateTime(QDate(2027, 10, 31), QTime(1, 59, 55), berlin) << QTime(2, 0, 5)
            << seconds(3 * 3600) << 9 << QTime(2, 0, 5);
        // 02:30 summer time, the first of the two; named in UTC, as the local name is both.
        QTest::newRow("Berlin autumn, armed after its first time")
            << QDateTime(QDate(2027, 10, 31), QTime(0, 30, 0), QTimeZone::utc()).toTimeZone(berlin)
            << QTime(2, 10, 0) << seconds(3600) << 2399 << QTime(2, 10, 0);
        // New York's ends on 7 November 2027: 01:59:59 summer time is followed by 01:00:00.
        QTest::newRow("New York autumn, due in the hour that comes twice")
            << QDateTime(QDate(2027, 11, 7), QTime(5, 29, 55), QTimeZone::utc()).toTimeZone(newYork)
            << QTime(1, 30, 0) << seconds(2 * 3600) << 4 << QTime(1, 30, 0);

        // The user, or the computer moving with them, changes the time zone from London
        // (summer time, UTC+1) to Shanghai (UTC+8): the clock shows seven hours later at once.
        const QDateTime london(QDate(2027, 6, 1), QTime(10, 0, 0), QTimeZone("Europe/London"));
        const QTimeZone shanghai("Asia/Shanghai");
        const QList<ClockMove> toShanghai
            = seconds(2) + QList<ClockMove>{{1, shanghai.id()}} + seconds(3);
        QTest::newRow("zone changed forward, due in the hours jumped over")
            << london << QTime(15, 0, 0) << toShanghai << 2 << QTime(15, 0, 0);
        QTest::newRow("zone changed forward, due just after the jump")
            << london << QTime(17, 0, 4) << toShanghai << 3 << QTime(17, 0, 4);
        // And back: the hours come again, and so does a time of day in them.
        QTest::newRow("zone changed back, due in the hours that come again")
            << QDateTime(QDate(2027, 6, 1), QTime(17, 0, 0), shanghai) << QTime(10, 0, 5)
            << (seconds(2) + QList<ClockMove>{{1, "Europe/London"}} + seconds(5)) << 4
            << QTime(10, 0, 5);
    }
    void wallClockJumpsFireOnce()
    {
        QFETCH(QDateTime, start);
        QFETCH(QTime, due);
        QFETCH(QList<ClockMove>, moves);
        QFETCH(int, firesAt);
        QFETCH(QTime, told);
        QVERIFY(start.isValid());
        Fixture f(start);
        f.platform->showWindow();
        f.fill(QString::number(due.hour()), QString::number(due.minute()),
               QString::number(due.second()), u"换时间了"_s);
        onArmClicked(*f.platform);
        qsizetype move = 0;
        QList<qsizetype> openedAt;
        QTime tickTime; // what the alarm's latest tick was told
        QTime toldWhenDue;
        f.platform->onTick(u"时钟1"_s, [&] {
            tickTime = f.platform->now().time();
            onAlarmTick(*f.platform);
        });
        f.box->whileOpen = [&] {
            openedAt << move;
            toldWhenDue = tickTime;
        };
        for (move = 0; move < moves.size(); ++move) {
            QDateTime next = f.clock->now().addSecs(moves[move].seconds);
            if (!moves[move].zone.isEmpty())
                next = next.toTimeZone(QTimeZone(moves[move].zone));
            f.clock->set(next);
            f.platform->pulse().wake();
        }
        QCOMPARE(openedAt, QList<qsizetype>{firesAt});
        QCOMPARE(toldWhenDue, told);
        QCOMPARE(stateOf(*f.platform), notArmed);
    }

    // The longest catching up there is, a day of missed seconds ticked at once, with none of
    // them due: no word, and still armed.
    void daysMissedWithNothingDueLeaveItArmedAndQuiet()
    {
        Fixture f;
        f.fill(u"24"_s, u"0"_s, u"0"_s, u"never"_s);
        onArmClicked(*f.platform);
        f.clock->set(f.clock->now().addDays(3));
        f.platform->pulse().wake();
        QVERIFY(f.box->shown.empty());
        QVERIFY(f.player->log.isEmpty());
        QCOMPARE(stateOf(*f.platform), armed);
    }

    // While its box is open the alarm does not fire again, whatever the clock does meanwhile;
    // the clock line goes on. Closing the box stops the music and disarms.
    void oneAlertPerArming_data()
    {
        QTest::addColumn<QList<qint64>>("movesWhileOpen");
        const qint64 day = 24 * 3600;
        QTest::newRow("a few seconds") << QList<qint64>{1, 1, 1};
        QTest::newRow("set back onto the due second") << QList<qint64>{1, 1, -2, 1};
        QTest::newRow("set back a day") << QList<qint64>{-day, 1};
        QTest::newRow("open a whole day, ticking") << QList<qint64>(day + 2, 1);
        QTest::newRow("a day ahead at once") << QList<qint64>{day, 1};
        QTest::newRow("three days ahead at once") << QList<qint64>{3 * day};
    }
    void oneAlertPerArming()
    {
        QFETCH(QList<qint64>, movesWhileOpen);
        Fixture f;
        f.platform->showWindow();
        f.fill(u"9"_s, u"5"_s, u"8"_s, u"tea"_s, u"/m/a.mp3"_s);
        onArmClicked(*f.platform);
        QStringList musicAtEnd;
        bool moved = false;
        f.box->whileOpen = [&] {
            if (std::exchange(moved, true))
                return; // a second box: counted below
            for (const qint64 move : movesWhileOpen) {
                f.clock->set(f.clock->now().addSecs(move));
                f.platform->pulse().wake();
            }
            QCOMPARE(f.platform->caption(u"标签7"_s),
                     u"当前时间："_s + dateTimeText(f.clock->now()));
            musicAtEnd = f.player->log;
        };
        f.nextSecond();
        QCOMPARE(f.box->shown.size(), std::size_t(1));
        QCOMPARE(musicAtEnd, QStringList{u"play -1 /m/a.mp3"_s}); // still playing
        QCOMPARE(f.player->log, (QStringList{u"play -1 /m/a.mp3"_s, u"stop"_s}));
        QCOMPARE(stateOf(*f.platform), notArmed);
        // Disarmed: its second coming round again passes quietly.
        f.clock->set(QDateTime(f.clock->now().date().addDays(1), QTime(9, 5, 7)));
        f.platform->pulse().wake();
        f.nextSecond();
        QCOMPARE(f.box->shown.size(), std::size_t(1));
    }

    void alertShowsTheTextAsItIsThen()
    {
        Fixture f;
        f.fill(u"9"_s, u"5"_s, u"9"_s, u"old"_s);
        onArmClicked(*f.platform);
        f.platform->setContent(u"编辑框4"_s, u"new\nsecond line"_s);
        f.platform->setContent(u"编辑框3"_s, u"8"_s);
        f.nextSecond();
        QCOMPARE(f.box->shown.at(0).text, u"new\nsecond line"_s);
        // Emptied while armed, the text is shown empty rather than refused.
        Fixture g;
        g.fill(u"9"_s, u"5"_s, u"8"_s, u"gone"_s);
        onArmClicked(*g.platform);
        g.platform->setContent(u"编辑框4"_s, QString());
        g.nextSecond();
        QCOMPARE(g.box->shown.at(0).text, QString());
    }

    void alertDoesNotBringBackAHiddenWindow()
    {
        Fixture f;
        f.platform->showWindow();
        f.fill(u"9"_s, u"5"_s, u"8"_s, u"tea"_s);
        onArmClicked(*f.platform);
        f.platform->setWindowVisible(false);
        f.nextSecond();
        QCOMPARE(f.box->shown.size(), std::size_t(1));
        QVERIFY(!f.platform->isWindowVisible());
    }

    void browseCopiesAChosenFileOnly_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("path");
        QTest::newRow("chosen") << u"/home/me/Music/晨 曲.mp3"_s << u"/home/me/Music/晨 曲.mp3"_s;
        QTest::newRow("cancelled") << QString() << u"typed by hand.mp3"_s;
    }
    void browseCopiesAChosenFileOnly()
    {
        QFETCH(QString, choice);
        QFETCH(QString, path);
        Fixture f;
        f.platform->setContent(u"编辑框5"_s, u"typed by hand.mp3"_s);
        f.dialog->choice = choice;
        onBrowseClicked(*f.platform);
        QCOMPARE(f.dialog->filters, QStringList{u"MP3（*.mp3）|*.mp3"_s});
        QCOMPARE(f.platform->content(u"编辑框5"_s), path);
    }

    // A choice made before does not come back when the dialog is later cancelled.
    void cancelAfterAChoiceKeepsWhatWasTyped()
    {
        Fixture f;
        f.dialog->choice = u"/m/first.mp3"_s;
        onBrowseClicked(*f.platform);
        f.platform->setContent(u"编辑框5"_s, u"/m/typed.mp3"_s);
        f.dialog->choice.clear();
        onBrowseClicked(*f.platform);
        QCOMPARE(f.platform->content(u"编辑框5"_s), u"/m/typed.mp3"_s);
    }

    // The alert may fire while the file dialog is open: it plays what the box holds then, and
    // the dialog's choice still lands in the box afterwards.
    void alertFiresOverTheOpenFileDialog()
    {
        Fixture f;
        f.fill(u"9"_s, u"5"_s, u"8"_s, u"tea"_s, u"/m/before.mp3"_s);
        onArmClicked(*f.platform);
        f.dialog->choice = u"/m/after.mp3"_s;
        f.dialog->whileOpen = [&] { f.nextSecond(); };
        onBrowseClicked(*f.platform);
        QCOMPARE(f.player->log, (QStringList{u"play -1 /m/before.mp3"_s, u"stop"_s}));
        QCOMPARE(f.platform->content(u"编辑框5"_s), u"/m/after.mp3"_s);
        QCOMPARE(stateOf(*f.platform), notArmed);
    }

    // The player is got ready for the music box's file while the reminder is armed, and again
    // whenever the box changes then, typed, chosen or cleared; 取消 leaves it nothing to get
    // ready for.
    void playerGetsReadyForThePathWhileArmed()
    {
        Fixture f;
        f.platform->setContent(u"编辑框5"_s, u"/m/typed before.mp3"_s);
        QVERIFY(f.player->prepared.isEmpty()); // not armed

        f.fill(u"9"_s, u"5"_s, u"9"_s, u"tea"_s, u"/m/a.mp3"_s);
        onArmClicked(*f.platform);
        f.platform->setContent(u"编辑框5"_s, u"/m/b.mp3"_s);
        f.dialog->choice = u"/m/chosen.mp3"_s;
        onBrowseClicked(*f.platform);
        f.platform->setContent(u"编辑框5"_s, {});
        f.platform->setContent(u"编辑框5"_s, u"/m/c.mp3"_s);
        QCOMPARE(f.player->prepared, (QStringList{u"/m/a.mp3"_s, u"/m/b.mp3"_s, u"/m/chosen.mp3"_s,
                                                  QString(), u"/m/c.mp3"_s}));

        f.player->prepared.clear();
        onDisarmClicked(*f.platform);
        f.platform->setContent(u"编辑框5"_s, u"/m/d.mp3"_s);
        QCOMPARE(f.player->prepared, QStringList{QString()}); // nothing more to get ready for
        QVERIFY(f.player->log.isEmpty());                     // nor is any music stopped
        f.player->prepared.clear();

        onArmClicked(*f.platform);
        f.nextSecond();
        f.nextSecond(); // 09:05:09, due
        QCOMPARE(f.player->log, (QStringList{u"play -1 /m/d.mp3"_s, u"stop"_s}));
        f.platform->setContent(u"编辑框5"_s, u"/m/e.mp3"_s); // disarmed by the alert
        QCOMPARE(f.player->prepared, QStringList{u"/m/d.mp3"_s});
    }

    void clickingTheButtonsRunsTheirHandlers()
    {
        Fixture f;
        f.platform->showWindow();
        f.fill(u"9"_s, u"5"_s, u"8"_s, u"tea"_s);
        QTest::mouseClick(f.platform->widget(u"按钮1"_s), Qt::LeftButton);
        QCOMPARE(stateOf(*f.platform), armed);
        QTest::mouseClick(f.platform->widget(u"按钮1"_s), Qt::LeftButton); // greyed out
        QCOMPARE(f.player->prepared.size(), 1);
        QTest::mouseClick(f.platform->widget(u"按钮2"_s), Qt::LeftButton);
        QCOMPARE(stateOf(*f.platform), notArmed);
        f.dialog->choice = u"/m/x.mp3"_s;
        QTest::mouseClick(f.platform->widget(u"按钮3"_s), Qt::LeftButton);
        QCOMPARE(f.platform->content(u"编辑框5"_s), u"/m/x.mp3"_s);
    }
};

QTEST_MAIN(ReminderTest)
#include "tst_reminder.moc"
