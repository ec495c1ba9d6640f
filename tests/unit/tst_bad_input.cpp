// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fixture.h"
#include "reminder/reminder.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ticora;
using namespace ticora::testing;

namespace {

// Puts the text on the system clipboard and pastes it the way a user would, with key clicks on the
// box, so the box's own input checks decide whether it takes.
void paste(QLineEdit *box, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    // Ctrl+A first selects the whole content, so the paste replaces the "9" instead of landing
    // beside it, and a refused paste leaves the "9" whole.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

class BadInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A time box takes a pasted integer of any length, a lone minus on the way to a negative
    // number, and nothing else: a refused paste leaves the box as it was.
    void timeBoxesTakeOnlyIntegersPasted_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters") << u"abc"_s << u"9"_s;
        QTest::newRow("digits and letters") << u"12ab"_s << u"9"_s;
        QTest::newRow("symbols") << u"#%&*"_s << u"9"_s;
        QTest::newRow("plus sign") << u"+5"_s << u"9"_s;
        QTest::newRow("decimal") << u"1.5"_s << u"9"_s;
        QTest::newRow("exponent") << u"1e3"_s << u"9"_s;
        QTest::newRow("spaces") << u" 7 "_s << u"9"_s;
        QTest::newRow("minus inside") << u"12-3"_s << u"9"_s;
        QTest::newRow("two minuses") << u"--1"_s << u"9"_s;
        QTest::newRow("full-width digits") << u"１２"_s << u"9"_s;
        QTest::newRow("Arabic-Indic digits") << u"١٢"_s << u"9"_s;
        QTest::newRow("emoji") << u"⏰"_s << u"9"_s;
        QTest::newRow("line break") << u"1\n2"_s << u"9"_s;
        // From here the rows are kept as pasted: a lone minus, leading zeros and integers past the
        // range of int, however long, are only digits with at most a leading minus.
        QTest::newRow("lone minus") << u"-"_s << u"-"_s;
        QTest::newRow("leading zeros") << u"0007"_s << u"0007"_s;
        QTest::newRow("beyond int") << u"2147483648"_s << u"2147483648"_s;
        QTest::newRow("5,000 digits") << QString(5000, u'9') << QString(5000, u'9');
    }
    void timeBoxesTakeOnlyIntegersPasted()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        Fixture f;
        f.platform->showWindow();
        // Each of the three boxes is set to "9" before its paste, so what stays can be told apart
        // from what was pasted.
        for (const QString &name : {u"编辑框1"_s, u"编辑框2"_s, u"编辑框3"_s}) {
            auto *box = qobject_cast<QLineEdit *>(f.platform->widget(name));
            f.platform->setContent(name, u"9"_s);
            paste(box, pasted);
            QCOMPARE(f.platform->content(name), kept);
        }
    }

    // A box holding what denotes no time of day is accepted by arming, and the reminder then
    // stays armed through every value its clock field takes, without a word, its boxes as
    // they were.
    void unmatchableTimeStaysArmedAndSilent_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::newRow("hour lone minus") << u"编辑框1"_s << u"-"_s;
        QTest::newRow("hour beyond int") << u"编辑框1"_s << u"4294967305"_s;
        QTest::newRow("minute 5,000 digits") << u"编辑框2"_s << QString(5000, u'5');
        QTest::newRow("second beyond int") << u"编辑框3"_s << u"-2147483649"_s;
    }
    void unmatchableTimeStaysArmedAndSilent()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        Fixture f;
        f.platform->showWindow();
        f.fill(u"9"_s, u"5"_s, u"8"_s, u"tea"_s);
        f.platform->setContent(box, value);
        onArmClicked(*f.platform);
        QCOMPARE(f.platform->interval(u"时钟1"_s), 1000);

        // Only the box under test steps through its range, 24 hours or 60 minutes or seconds,
        // while the others keep the 9, 5 and 8 filled in. For the minute box, v = 5 gives
        // 09:05:08, the time the filled-in boxes named before one was overwritten.
        const int values = box == u"编辑框1"_s ? 24 : 60;
        for (int v = 0; v < values; ++v) {
            const QTime at(box == u"编辑框1"_s ? v : 9, box == u"编辑框2"_s ? v : 5,
                           box == u"编辑框3"_s ? v : 8);
            f.clock->set(QDateTime(QDate(2026, 12, 11), at));
            // Each wake runs one tick at the set time, and the caption shows that the tick
            // happened, so the silence checked below comes from no match, not from no tick.
            f.platform->pulse().wake();
            QCOMPARE(f.platform->caption(u"标签7"_s),
                     u"当前时间：2026-12-11 "_s + at.toString(u"HH:mm:ss"_s));
        }
        // After every value, no box has shown, the timer still runs at one second, the buttons are
        // as arming left them, and the bad value is untouched.
        QVERIFY(f.box->shown.empty());
        QCOMPARE(f.platform->interval(u"时钟1"_s), 1000);
        QVERIFY(f.platform->isDisabled(u"按钮1"_s));
        QVERIFY(!f.platform->isDisabled(u"按钮2"_s));
        QCOMPARE(f.platform->content(box), value);
    }
};

// QTEST_MAIN, unlike the appless form, gives the application that the window, the line edits and
// the clipboard need.
QTEST_MAIN(BadInputTest)
#include "tst_bad_input.moc"
