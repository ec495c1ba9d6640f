// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/alert/text_fitting.h"
#include "texts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;
using namespace ticora;
using namespace ticora::testing;

namespace {

// The end of the character that begins at position, as the reader sees characters.
qsizetype endOfCharacterAt(const QString &text, qsizetype position)
{
    // A grapheme finder treats a surrogate pair, a letter with its combining accent, a flag pair
    // or a joined emoji as one character; from position 2 in "ab😀cd" the next boundary is 4, past
    // both halves of the emoji.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(position);
    return characters.toNextBoundary();
}

bool isBetweenCharacters(const QString &text, qsizetype position)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(position);
    return characters.isAtBoundary();
}

} // namespace

// Drives beginningThatFits with two measures: a count of UTF-16 code units and the real
// message-box measure.
class TextFittingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Measured in UTF-16 code units, so that a cut inside a character would fit if allowed.
    void longestBeginningOfWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("room");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits whole") << u"tea"_s << 3 << u"tea"_s;
        // The "…" takes room of its own: "te…" is three units.
        QTest::newRow("just too long") << u"tea!"_s << 3 << u"te…"_s;
        QTest::newRow("words") << u"stand up now"_s << 6 << u"stand…"_s;
        QTest::newRow("Chinese") << u"请输入完整信息！"_s << 4 << u"请输入…"_s;
        QTest::newRow("room for the pair") << u"ab😀cd"_s << 5 << u"ab😀…"_s;
        // "ab😀…" needs five units, and a cut between the emoji's halves would fit four, so the
        // beginning falls back to "ab".
        QTest::newRow("half a pair") << u"ab😀cd"_s << 4 << u"ab…"_s;
        QTest::newRow("accent after its letter") << u"cafe\u0301 noir"_s << 5 << u"caf…"_s;
        QTest::newRow("letter and accent") << u"cafe\u0301 noir"_s << 6 << u"cafe\u0301…"_s;
        // Each flag is two regional indicators of two units, so one flag and "…" is 5 units and
        // two flags and "…" are 9.
        QTest::newRow("half a flag") << u"🇨🇳🇯🇵 go"_s << 7 << u"🇨🇳…"_s;
        QTest::newRow("flag after flag") << u"🇨🇳🇯🇵 go"_s << 9 << u"🇨🇳🇯🇵…"_s;
        // The family emoji is three emoji of two units and two joiners, 8 units; with "hi " and
        // "…" that is 12.
        QTest::newRow("inside a joined emoji")
            << u"hi 👨‍👩‍👧 there"_s << 10 << u"hi …"_s;
        QTest::newRow("after a joined emoji")
            << u"hi 👨‍👩‍👧 there"_s << 12 << u"hi 👨‍👩‍👧…"_s;
        QTest::newRow("skin tone") << u"👍🏽👍🏽"_s << 6 << u"👍🏽…"_s;
        // Leading, vowel and trailing jamo make one syllable of three units: 3 + 1 fits 5, two
        // syllables would need 7.
        QTest::newRow("jamo syllable")
            << u"\u1100\u1161\u11A8\u1100\u1161\u11A8"_s << 5 << u"\u1100\u1161\u11A8…"_s;
        // CR LF is one character, so "a\r\n…" is 4 units and only "a…" fits in 3.
        QTest::newRow("CR LF") << u"a\r\nb"_s << 3 << u"a…"_s;
        // Where nothing of the text fits, the "…" alone is still the answer.
        QTest::newRow("room for nothing but …") << u"😀😀"_s << 1 << u"…"_s;
    }
    void longestBeginningOfWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, room);
        QFETCH(QString, shown);
        QCOMPARE(beginningThatFits(text, [&](const QString &s) { return s.size() <= room; }),
                 shown);
    }

    // A half character may measure as anything, wider or narrower than the whole one; the
    // search must still find the longest beginning of whole characters.
    void halfCharactersMeasuredOddly()
    {
        // Each emoji is two units, so 60 of them and "…" measure 121.
        const QString text = u"😀"_s.repeated(100);
        const auto fits = [](const QString &s) {
            // A candidate ending in a lone high surrogate is refused whatever its size, so the
            // measure does not grow with length and the search cannot assume it does.
            if (s.size() > 1 && s.at(s.size() - 2).isHighSurrogate())
                return false; // a lone half, before the "…", as a wide box
            return s.size() <= 121;
        };
        QCOMPARE(beginningThatFits(text, fits), u"😀"_s.repeated(60) + u'…');
    }

    // The real measure on a small screen: the longest beginning of whole characters whose box
    // fits, as little as that is, and the whole text where it fits.
    void aMessageBoxOnASmallScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("whole");
        const QSize small(320, 240);
        const QSize large(1920, 1080);
        QTest::newRow("short") << u"该喝水了"_s << small << true;
        QTest::newRow("emoji, whole")
            << u"⏰ 喝水 😀 👨‍👩‍👧 🇨🇳"_s << small << true;
        QTest::newRow("words") << u"stand up "_s.repeated(400) << small << false;
        QTest::newRow("one long word") << QString(2000, u'x') << small << false;
        QTest::newRow("Chinese") << QString(2000, u'字') << small << false;
        QTest::newRow("lines") << manyLines(500) << small << false;
        QTest::newRow("emoji") << u"😀"_s.repeated(2000) << small << false;
        QTest::newRow("joined emoji") << u"👨‍👩‍👧"_s.repeated(500) << small << false;
        QTest::newRow("flags") << u"🇨🇳🇯🇵🇩🇪"_s.repeated(500) << small << false;
        QTest::newRow("accents") << u"e\u0301"_s.repeated(2000) << small << false;
        QTest::newRow("right to left") << u"שלום עולם "_s.repeated(400) << small << false;
        QTest::newRow("large screen, a paragraph") << u"stand up "_s.repeated(40) << large << true;
        QTest::newRow("large screen, a book") << u"stand up "_s.repeated(10000) << large << false;
    }
    void aMessageBoxOnASmallScreen()
    {
        QFETCH(QString, text);
        QFETCH(QSize, screen);
        QFETCH(bool, whole);
        // The application font needs the QApplication that QTEST_MAIN makes.
        const QFontMetrics metrics(QApplication::font());
        const auto fits = [&](const QString &s) { return fitsMessageBox(s, metrics, screen); };
        const QString shown = beginningThatFits(text, fits);
        // A text that fits is shown as it is, with no "…".
        if (whole) {
            QCOMPARE(shown, text);
            return;
        }
        QVERIFY(shown.endsWith(u'…'));
        const QString beginning = shown.chopped(1);
        QVERIFY(text.startsWith(beginning));
        QVERIFY2(!beginning.isEmpty(), "something of the text is shown");
        // The cut falls between whole characters, never inside one.
        QVERIFY(isBetweenCharacters(text, beginning.size()));
        QVERIFY(fits(shown));
        // One character more would not fit.
        const qsizetype next = endOfCharacterAt(text, beginning.size());
        // Fails where the beginning is the whole text, as the finder then has no next boundary.
        QVERIFY(next > beginning.size());
        // One more whole character with its "…" must not fit, so the beginning is the longest;
        // only the next character is tried.
        QVERIFY(!fits(text.left(next) + u'…'));
    }
};

QTEST_MAIN(TextFittingTest)
#include "tst_text_fitting.moc"
