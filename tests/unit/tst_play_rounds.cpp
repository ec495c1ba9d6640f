// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/play_rounds.h"

#include <QTest>

using namespace ticora;

using Statuses = QList<QMediaPlayer::MediaStatus>;

class PlayRoundsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The statuses a player reports one after the other, and whether each starts the file again.
    void playsAgainAtTheEndWhileRoundsAreLeft_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<Statuses>("statuses");
        QTest::addColumn<int>("stopBefore"); // stopped before this status; -1: never
        QTest::addColumn<QList<bool>>("again");
        const auto end = QMediaPlayer::EndOfMedia;
        QTest::newRow("once") << 1 << qint64(3000) << Statuses{end} << -1 << QList<bool>{false};
        QTest::newRow("no loops is once")
            << 0 << qint64(3000) << Statuses{end} << -1 << QList<bool>{false};
        QTest::newRow("three times") << 3 << qint64(3000) << Statuses{end, end, end, end} << -1
                                     << QList<bool>{true, true, false, false};
        QTest::newRow("for ever") << -1 << qint64(3000) << Statuses(6, end) << -1
                                  << QList<bool>(6, true);
        const Statuses others{QMediaPlayer::NoMedia,        QMediaPlayer::LoadingMedia,
                              QMediaPlayer::LoadedMedia,    QMediaPlayer::StalledMedia,
                              QMediaPlayer::BufferingMedia, QMediaPlayer::BufferedMedia,
                              QMediaPlayer::InvalidMedia};
        QTest::newRow("any other status")
            << -1 << qint64(3000) << others << -1 << QList<bool>(others.size(), false);
        QTest::newRow("other statuses do not count")
            << 2 << qint64(3000)
            << Statuses{QMediaPlayer::LoadedMedia,  QMediaPlayer::BufferedMedia, end,
                        QMediaPlayer::LoadingMedia, QMediaPlayer::BufferedMedia, end}
            << -1 << QList<bool>{false, false, true, false, false, false};
        // Reloaded at once, a file with nothing in it would keep the machine busy for ever.
        QTest::newRow("zero duration")
            << -1 << qint64(0) << Statuses{end, end} << -1 << QList<bool>{false, false};
        QTest::newRow("duration unknown")
            << -1 << qint64(-1) << Statuses{end} << -1 << QList<bool>{false};
        QTest::newRow("stopped for ever") << -1 << qint64(3000) << Statuses{end, end, end} << 1
                                          << QList<bool>{true, false, false};
        QTest::newRow("stopped before the end")
            << 3 << qint64(3000) << Statuses{end} << 0 << QList<bool>{false};
    }
    void playsAgainAtTheEndWhileRoundsAreLeft()
    {
        QFETCH(int, loops);
        QFETCH(qint64, durationMs);
        QFETCH(Statuses, statuses);
        QFETCH(int, stopBefore);
        QFETCH(QList<bool>, again);
        PlayRounds rounds;
        rounds.start(loops);
        QList<bool> answers;
        for (qsizetype i = 0; i < statuses.size(); ++i) {
            if (i == stopBefore)
                rounds.stop();
            answers << rounds.playAgain(statuses[i], durationMs);
        }
        QCOMPARE(answers, again);
    }

    void nothingPlaysBeforeTheFirstStart()
    {
        PlayRounds rounds;
        QVERIFY(!rounds.playAgain(QMediaPlayer::EndOfMedia, 3000));
    }

    // A new start counts afresh, whatever was left of the last one.
    void aNewStartCountsAfresh()
    {
        PlayRounds rounds;
        rounds.start(-1);
        QVERIFY(rounds.playAgain(QMediaPlayer::EndOfMedia, 3000));
        rounds.start(2);
        QVERIFY(rounds.playAgain(QMediaPlayer::EndOfMedia, 3000));
        QVERIFY(!rounds.playAgain(QMediaPlayer::EndOfMedia, 3000));
        rounds.stop();
        rounds.start(2);
        QVERIFY(rounds.playAgain(QMediaPlayer::EndOfMedia, 3000));
    }
};

QTEST_GUILESS_MAIN(PlayRoundsTest)
#include "tst_play_rounds.moc"
