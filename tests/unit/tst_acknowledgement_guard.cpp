// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/alert/acknowledgement_guard.h"

#include <QTest>

using namespace ticora;

// A key or click that reached the box: when, and whether the guard let it through.
struct Input {
    qint64 atMs;
    bool passes;
};
Q_DECLARE_METATYPE(QList<Input>)

namespace {

// Keys every gapMs from fromMs up to toMs, none of which pass.
QList<Input> typing(qint64 fromMs, qint64 toMs, qint64 gapMs)
{
    QList<Input> keys;
    for (qint64 at = fromMs; at <= toMs; at += gapMs)
        keys.push_back({at, false});
    return keys;
}

} // namespace

class AcknowledgementGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The box comes up at 10,000 ms. Nothing passes for a second, nor while keys and clicks keep
    // coming; the first one after a pause passes, and so does everything after it.
    void answersOnlyOnceTheUserHasPaused_data()
    {
        QTest::addColumn<QList<Input>>("inputs");
        QTest::addColumn<qint64>("readyAtMs"); // once the inputs are in

        QTest::newRow("nothing comes") << QList<Input>{} << qint64(11000);
        QTest::newRow("a key at once") << QList<Input>{{10000, false}} << qint64(11000);
        QTest::newRow("a key just before it is ready")
            << QList<Input>{{10999, false}} << qint64(11699);
        QTest::newRow("a key as it becomes ready") << QList<Input>{{11000, true}} << qint64(11000);
        QTest::newRow("a click in the first half second, then Enter a second on")
            << QList<Input>{{10300, false}, {11000, true}} << qint64(11000);
        QTest::newRow("clicks in the first half second, held back a pause")
            << QList<Input>{{10200, false},
                            {10400, false},
                            {10600, false},
                            {11299, false},
                            {11999, true}}
            << qint64(11999);

        // A typist at 11 keys a second from before the box until 3 s after it, then a pause.
        QList<Input> typist = typing(10000, 13000, 90);
        const qint64 lastKey = typist.constLast().atMs;
        QTest::newRow("typing on, then Enter after a second's pause")
            << (typist + QList<Input>{{lastKey + 1000, true}}) << lastKey + 700;
        QTest::newRow("typing on, then a key just short of the pause")
            << (typist + QList<Input>{{lastKey + 699, false}}) << lastKey + 699 + 700;
        // A pause between words shorter than the pause it waits for keeps it held back.
        QList<Input> words = typing(10000, 12000, 90) + typing(12400, 13000, 90);
        QTest::newRow("a short pause between words") << words << words.constLast().atMs + 700;

        QTest::newRow("once through, everything passes")
            << QList<Input>{{11500, true}, {11501, true}, {11590, true}} << qint64(11000);
    }
    void answersOnlyOnceTheUserHasPaused()
    {
        QFETCH(QList<Input>, inputs);
        QFETCH(qint64, readyAtMs);
        AcknowledgementGuard guard(10000);
        QVERIFY(!guard.isReady(10000));
        for (const Input &input : inputs) {
            QVERIFY(guard.isReady(input.atMs) == input.passes);
            QCOMPARE(!guard.swallow(input.atMs), input.passes);
        }
        QCOMPARE(guard.readyAtMs(), readyAtMs);
        QVERIFY(!guard.isReady(readyAtMs - 1));
        QVERIFY(guard.isReady(readyAtMs));
    }
};

QTEST_APPLESS_MAIN(AcknowledgementGuardTest)
#include "tst_acknowledgement_guard.moc"
