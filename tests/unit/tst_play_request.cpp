// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/play_request.h"

#include <QTest>

#include <optional>
#include <string>

using namespace ticora::player;

// Lets QTest data columns hold std::string.
Q_DECLARE_METATYPE(std::string)

class PlayRequestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever the path holds, the player reads back the request the program sent, however
    // the socket cuts it up.
    void thePlayerReadsBackWhatWasSent_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<std::string>("path");
        QTest::newRow("plain") << -1 << std::string("/home/me/Music/alarm.mp3");
        QTest::newRow("relative") << -1 << std::string("Music/alarm.mp3");
        QTest::newRow("spaces, quotes, percent, hash")
            << -1 << std::string("/m/我的 \"闹钟\" #1 100% it's.mp3");
        QTest::newRow("line breaks") << -1 << std::string("/m/one\ntwo\r\nthree\n");
        QTest::newRow("bytes that are no UTF-8") << -1 << std::string("/m/\xff\xfe\x80.mp3");
        QTest::newRow("an address") << -1 << std::string("http://127.0.0.1:8000/a.mp3");
        // The path has 4,000 characters in all: "/" plus 3,999.
        QTest::newRow("4,000 characters") << -1 << "/" + std::string(3999, 'a');
        QTest::newRow("100,000 bytes") << -1 << "/" + std::string(99999, 'b');
        QTest::newRow("empty") << -1 << std::string();
        QTest::newRow("three times") << 3 << std::string("/m/a.mp3");
        QTest::newRow("once") << 1 << std::string("/m/a.mp3");
        // INT_MIN and INT_MAX show that the loops survive the encoding at both ends of the int
        // range.
        QTest::newRow("the lowest loops") << INT_MIN << std::string("/m/a.mp3");
        QTest::newRow("the highest loops") << INT_MAX << std::string("/m/a.mp3");
    }
    void thePlayerReadsBackWhatWasSent()
    {
        QFETCH(int, loops);
        QFETCH(std::string, path);
        const std::string sent = encodePlayRequest(loops, path);
        const PlayRequest expected{loops, path};
        // The same request is fed three ways: whole, a byte at a time, and in 7-byte pieces.
        // substr clips the last piece, so 20 bytes go as 7, 7 and 6.
        for (const std::size_t piece : {sent.size(), std::size_t(1), std::size_t(7)}) {
            PlayRequestReader reader;
            std::optional<PlayRequest> read;
            // Feeding stops at the first complete request, so nothing after it is given to the
            // reader.
            for (std::size_t at = 0; at < sent.size() && !read; at += piece) {
                QVERIFY(!reader.failed());
                read = reader.take(std::string_view(sent).substr(at, piece));
            }
            QVERIFY2(read.has_value(), qPrintable(QStringLiteral("in pieces of %1").arg(piece)));
            QVERIFY(*read == expected);
        }
    }

    // The system reads a path only up to a NUL: one that holds a NUL names no file, and
    // neither does what it is sent as.
    void aPathHoldingANulGoesAsNoPath()
    {
        PlayRequestReader reader;
        // The explicit length of 20 keeps the NUL and what follows it; built from the literal
        // alone, the string would stop at the NUL.
        const auto read
            = reader.take(encodePlayRequest(-1, std::string("/m/a.mp3\0/etc/passwd", 20)));
        QVERIFY(read.has_value());
        // The request is accepted and not failed, but it carries an empty path.
        QCOMPARE(read->path, std::string());
    }

    // What is not the program's request ends the player's wait without music.
    void whatIsNoRequestFails_data()
    {
        QTest::addColumn<std::string>("bytes");
        // As the rows show, a request is the loops in decimal text, a NUL, the path and a NUL.
        QTest::newRow("no loops") << std::string("\0/m/a.mp3\0", 10);
        QTest::newRow("loops not a number") << std::string("many\0/m/a.mp3\0", 14);
        // Eleven digits exceed an int, whose largest value is 2147483647.
        QTest::newRow("loops beyond an int") << std::string("99999999999\0/m/a.mp3\0", 21);
        QTest::newRow("loops with a sign and a space") << std::string("+ 1\0/m/a.mp3\0", 13);
        // One byte over the limit, with no NUL anywhere, so the reader gives up instead of waiting
        // for more.
        QTest::newRow("endless") << std::string(PlayRequestReader::maxBytes + 1, 'x');
    }
    void whatIsNoRequestFails()
    {
        QFETCH(std::string, bytes);
        PlayRequestReader reader;
        QVERIFY(!reader.take(bytes).has_value());
        QVERIFY(reader.failed());
        // A well-formed request after a failure still yields nothing: the reader stays failed.
        QVERIFY(!reader.take(std::string("1\0/m/a.mp3\0", 11)).has_value());
    }

    // The first 7 bytes hold the loops and only part of the path; the reader keeps them until
    // ".mp3\0" completes the request.
    void anUnfinishedRequestIsWaitedFor()
    {
        PlayRequestReader reader;
        QVERIFY(!reader.take(std::string("-1\0/m/a", 7)).has_value());
        QVERIFY(!reader.failed());
        const auto read = reader.take(std::string(".mp3\0", 5));
        QVERIFY(read.has_value());
        QCOMPARE(read->path, std::string("/m/a.mp3"));
    }
};

QTEST_GUILESS_MAIN(PlayRequestTest)
#include "tst_play_request.moc"
