// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/music/replacement_delay.h"

#include <QTest>

using namespace ticora;

// Feeds ReplacementDelay one event string per row and checks the waits it hands out on each
// failure.
class ReplacementDelayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: failures in a row, an 'h' where the music is heard in between; the waits the
    // failures get.
    void waitsGrowUntilTheMusicIsHeard_data()
    {
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("the first failure is answered at once") << QByteArray("f") << QList<int>{0};
        QTest::newRow("then each waits twice as long")
            << QByteArray("fffff") << QList<int>{0, 250, 500, 1000, 2000};
        // Doubling from 250 gives 4000 at the sixth failure, then 8000 at the seventh, and every
        // failure after that stays at 8000.
        QTest::newRow("up to a limit, for ever")
            << QByteArray(40, 'f')
            << QList<int>{0,    250,  500,  1000, 2000, 4000, 8000, 8000, 8000, 8000,
                          8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000,
                          8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000,
                          8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000, 8000};
        // After reset the count starts over, so the fourth failure gets 0 again.
        QTest::newRow("music heard starts it over")
            << QByteArray("fffhff") << QList<int>{0, 250, 500, 0, 250};
        QTest::newRow("heard after every failure: always at once")
            << QByteArray("fhfhfh") << QList<int>{0, 0, 0};
    }
    void waitsGrowUntilTheMusicIsHeard()
    {
        QFETCH(QByteArray, events);
        QFETCH(QList<int>, waits);
        // Each row starts from a fresh delay, so no earlier row's failures carry over.
        ReplacementDelay delay;
        QList<int> got;
        // An 'h' only resets and adds no wait, so got holds one entry per failure.
        for (const char event : events) {
            if (event == 'h')
                delay.reset();
            else
                got << delay.afterFailure();
        }
        // Compares both the order and the count of waits.
        QCOMPARE(got, waits);
    }
};

QTEST_GUILESS_MAIN(ReplacementDelayTest)
#include "tst_replacement_delay.moc"
