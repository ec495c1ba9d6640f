// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "play_rounds.h"

#include <QTest>

using namespace ticora::player;

using Frames = QList<qint64>;

class PlayRoundsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The frames each round played, one round after the other, and whether each end starts
    // the file again.
    void playsAgainAtTheEndWhileRoundsAreLeft_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<Frames>("rounds");
        QTest::addColumn<QList<bool>>("again");
        QTest::newRow("once") << 1 << Frames{3000} << QList<bool>{false};
        QTest::newRow("no loops is once") << 0 << Frames{3000} << QList<bool>{false};
        QTest::newRow("three times")
            << 3 << Frames{3000, 3000, 3000, 3000} << QList<bool>{true, true, false, false};
        QTest::newRow("for ever") << -1 << Frames(6, 3000) << QList<bool>(6, true);
        QTest::newRow("any number below zero is for ever")
            << -7 << Frames(3, 3000) << QList<bool>(3, true);
        // Started again at once, a file with nothing in it would keep the machine busy for ever.
        QTest::newRow("nothing played") << -1 << Frames{0} << QList<bool>{false};
        QTest::newRow("nothing played the second time")
            << -1 << Frames{3000, 0, 3000} << QList<bool>{true, false, false};
        QTest::newRow("a round of one frame") << -1 << Frames{1, 1} << QList<bool>{true, true};
    }
    void playsAgainAtTheEndWhileRoundsAreLeft()
    {
        QFETCH(int, loops);
        QFETCH(Frames, rounds);
        QFETCH(QList<bool>, again);
        PlayRounds counter(loops);
        QList<bool> answers;
        for (const qint64 frames : rounds)
            answers << counter.playAgain(frames);
        QCOMPARE(answers, again);
    }
};

QTEST_GUILESS_MAIN(PlayRoundsTest)
#include "tst_play_rounds.moc"
