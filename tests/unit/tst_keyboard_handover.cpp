// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/alert/keyboard_handover.h"

#include <QTest>

using namespace ticora;
using Step = KeyboardHandover::Step;

// Registers the reading and step types so the test's data columns can hold lists of them.
Q_DECLARE_METATYPE(IdleReading)
Q_DECLARE_METATYPE(Step)

namespace {

using Reading = IdleReading;
// Taken from KeyboardHandover itself, as are the counts below, so the rows follow whatever values
// it holds.
constexpr qint64 pauseMs = KeyboardHandover::pauseMs;
const Reading unsure = Reading::unsure();
const Reading noClock = Reading::noClock();

// Readings of the user's being still for so many milliseconds each.
QList<Reading> still(std::initializer_list<qint64> stillMs)
{
    QList<Reading> readings;
    for (qint64 ms : stillMs)
        readings << Reading::still(ms);
    return readings;
}

// The steps of as many requests in a row: asked, and then, asked in vain, taken as well.
QList<Step> askedInARow(qsizetype count)
{
    // The first requestsBeforeTaking requests are AskForKeyboard and the rest TakeKeyboard; were
    // it 2, a count of 4 would give Ask, Ask, Take, Take.
    QList<Step> steps;
    for (qsizetype i = 0; i < count; ++i)
        steps << (i < KeyboardHandover::requestsBeforeTaking ? Step::AskForKeyboard
                                                             : Step::TakeKeyboard);
    return steps;
}

} // namespace

class KeyboardHandoverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each reading of the user's stillness, and the step it leads to.
    void stepAfterEachReading_data()
    {
        QTest::addColumn<QList<Reading>>("readings");
        QTest::addColumn<QList<bool>>("beneath"); // the box beneath the focused window
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("idle at once")
            << still({60000}) << QList<bool>{} << QList<Step>{Step::AskForKeyboard};
        // The boundary is inclusive: stillness of pauseMs - 1 still waits, and exactly pauseMs
        // already asks.
        QTest::newRow("typing, then a pause")
            << still({0, 90, pauseMs - 1, pauseMs, pauseMs + 100}) << QList<bool>{}
            << QList<Step>{Step::Wait, Step::Wait, Step::Wait, Step::AskForKeyboard,
                           Step::AskForKeyboard};
        QTest::newRow("typing again after a pause")
            << still({pauseMs, 20}) << QList<bool>{}
            << QList<Step>{Step::AskForKeyboard, Step::Wait};
        // These are blindRequests + 2 readings with no clock: the first blindRequests ask as
        // askedInARow gives, and the two past the limit give up.
        const QList<Reading> blind(KeyboardHandover::blindRequests + 2, noClock);
        const QList<Step> asked = askedInARow(KeyboardHandover::blindRequests);
        QTest::newRow("no clock: asks a limited number of times")
            << blind << QList<bool>{} << (asked + QList<Step>{Step::GiveUp, Step::GiveUp});
        // Being beneath the focused window overrides typing: with stillness 0 the first reading
        // waits and the next two take the keyboard.
        QTest::newRow("typing, the box beneath a full-screen window with the focus")
            << still({0, 0, 0}) << QList<bool>{false, true, true}
            << QList<Step>{Step::Wait, Step::TakeKeyboard, Step::TakeKeyboard};
        QTest::newRow("no clock, beneath: takes it for as long as it is beneath")
            << blind << QList<bool>(blind.size(), true)
            << QList<Step>(blind.size(), Step::TakeKeyboard);
        // Two readings more than requestsBeforeTaking, so each run ends with two TakeKeyboard
        // steps.
        const QList<Reading> pausing(KeyboardHandover::requestsBeforeTaking + 2,
                                     Reading::still(pauseMs));
        QTest::newRow("paused, the window manager not answering: takes the keyboard")
            << pausing << QList<bool>{} << askedInARow(pausing.size());
        // A reading of 0 between two runs resets the count, so the second run asks afresh before
        // taking.
        QTest::newRow("typing again between requests starts the count over")
            << (pausing + still({0}) + pausing) << QList<bool>{}
            << (askedInARow(pausing.size()) + QList<Step>{Step::Wait}
                + askedInARow(pausing.size()));
        // A desktop slow to answer says nothing of the user, who may be typing ahead.
        QTest::newRow("typing, a reading that did not come, typing")
            << QList<Reading>{Reading::still(0), unsure, Reading::still(0)} << QList<bool>{}
            << QList<Step>{Step::Wait, Step::Wait, Step::Wait};
        // A reading that did not come counts neither as a pause nor toward giving up, so unlike
        // noClock it never reaches GiveUp.
        const QList<Reading> silent(KeyboardHandover::blindRequests + 2, unsure);
        QTest::newRow("no reading comes, however long: never asks")
            << silent << QList<bool>{} << QList<Step>(silent.size(), Step::Wait);
        QTest::newRow("paused, then a reading that did not come: the count starts over")
            << (pausing + QList<Reading>{unsure} + pausing) << QList<bool>{}
            << (askedInARow(pausing.size()) + QList<Step>{Step::Wait}
                + askedInARow(pausing.size()));
        // Even with no reading, being beneath still leads to taking the keyboard.
        QTest::newRow("no reading comes, beneath: takes the keyboard to be seen")
            << QList<Reading>{unsure, unsure} << QList<bool>{false, true}
            << QList<Step>{Step::Wait, Step::TakeKeyboard};
    }
    void stepAfterEachReading()
    {
        QFETCH(QList<Reading>, readings);
        QFETCH(QList<bool>, beneath);
        QFETCH(QList<Step>, steps);
        // A fresh handover is made for each row, so counts carry only across one row's readings,
        // and beneath.value pads a short or empty list with false.
        KeyboardHandover handover;
        QList<Step> taken;
        for (qsizetype i = 0; i < readings.size(); ++i)
            taken << handover.afterReading(readings[i], beneath.value(i, false));
        QCOMPARE(taken, steps);
    }
};

// No application object is made, since the handover is driven only by the readings fed to it.
QTEST_APPLESS_MAIN(KeyboardHandoverTest)
#include "tst_keyboard_handover.moc"
