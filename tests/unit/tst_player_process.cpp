// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/player_process.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <cerrno>
#include <memory>

using namespace ticora;
using namespace Qt::StringLiterals;

namespace {

// A player's part played by a script: it notes each start and each request it reads in
// <script>.log, then behaves as told.
constexpr auto fakePlayer = R"(#!/usr/bin/python3
import os, signal, sys
log = open(sys.argv[0] + ".log", "a", buffering=1)
log.write(f"started {os.getpid()}\n")
starts = sum(1 for line in open(sys.argv[0] + ".log") if line.startswith("started"))

def request():
    data = b""
    while data.count(b"\0") < 2:
        chunk = os.read(0, 65536)
        if not chunk:
            sys.exit(0)
        data += chunk
    log.write(f"request {data.hex()}\n")

%1
)";

const QByteArray answers = "request()\nos.write(0, b'p')\nsignal.pause()";
const QByteArray crashesAtOnce = "os.kill(os.getpid(), signal.SIGSEGV)";
const QByteArray neverAnswers = "request()\nsignal.pause()";
const QByteArray answersWhenStartedAgain
    = "request()\nif starts > 1:\n    os.write(0, b'p')\n"
      "    signal.signal(signal.SIGALRM, lambda *_: log.write('alive past the deadline\\n'))\n"
      "    signal.alarm(2)\nsignal.pause()\nsignal.pause()";
const QByteArray finishes = "request()\nsys.exit(0)";
const QByteArray neverReads = "signal.pause()";

bool reaped(pid_t pid)
{
    // A zombie still answers; only a reaped process is gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

class PlayerProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup() { m_player.reset(); }

    // Armed with music, a player waits; another path keeps the same one; no music lets it go,
    // and it is reaped.
    void aPlayerWaitsWhileMusicIsWanted()
    {
        start(answers);
        m_player->prepare(u"/m/a.mp3"_s);
        const auto waiting = m_player->playerPid();
        QVERIFY(waiting.has_value());
        QTRY_COMPARE(starts(), 1);
        m_player->prepare(u"/m/b.mp3"_s);
        QCOMPARE(m_player->playerPid(), waiting);
        m_player->prepare({});
        QCOMPARE(m_player->playerPid(), std::nullopt);
        QTRY_VERIFY(reaped(*waiting));
        QVERIFY(m_player->livePids().empty());
        QCOMPARE(requests(), QList<QByteArray>());
    }

    // The request reaches the waiting player byte for byte, whatever the path holds; stop
    // kills the player, which is reaped.
    void playTellsTheWaitingPlayerAndStopEndsIt()
    {
        start(answers);
        m_player->prepare(u"/m/a.mp3"_s);
        const auto waiting = m_player->playerPid();
        const QString path = u"音乐/第一\n第二 %1 \"x\".mp3"_s;
        m_player->play(-1, path);
        QCOMPARE(m_player->playerPid(), waiting);
        QTRY_COMPARE(requests(), QList<QByteArray>{"-1\0"_ba + path.toUtf8() + "\0"_ba});
        m_player->stop();
        QCOMPARE(m_player->playerPid(), std::nullopt);
        QTRY_VERIFY(reaped(*waiting));
        QCOMPARE(starts(), 1);
    }

    // Only the stop request ends music that plays: being got ready for nothing does not.
    void musicThatPlaysGoesOnWhenNothingIsWanted()
    {
        start(answers);
        m_player->play(-1, u"/m/a.mp3"_s);
        const auto playing = m_player->playerPid();
        QTRY_COMPARE(requests().size(), 1);
        m_player->prepare({});
        QCOMPARE(m_player->playerPid(), playing);
        QCOMPARE(m_player->livePids(), std::vector<pid_t>{*playing});
    }

    void playWithNoPlayerWaitingStartsOne()
    {
        start(answers);
        m_player->play(-1, u"/m/a.mp3"_s);
        QVERIFY(m_player->playerPid().has_value());
        QTRY_COMPARE(requests().size(), 1);
    }

    // Killed or crashed, before its music or during it, a player is replaced, and one that
    // was playing has its replacement told again.
    void aPlayerThatDiesIsReplaced_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("signal");
        QTest::newRow("waiting, SIGKILL") << false << SIGKILL;
        QTest::newRow("waiting, SIGSEGV") << false << SIGSEGV;
        QTest::newRow("playing, SIGKILL") << true << SIGKILL;
        QTest::newRow("playing, SIGSEGV") << true << SIGSEGV;
    }
    void aPlayerThatDiesIsReplaced()
    {
        QFETCH(bool, playing);
        QFETCH(int, signal);
        start(answers);
        m_player->prepare(u"/m/a.mp3"_s);
        if (playing) {
            m_player->play(-1, u"/m/a.mp3"_s);
            QTRY_COMPARE(requests().size(), 1);
        }
        const pid_t first = *m_player->playerPid();
        QTRY_COMPARE(starts(), 1);
        ::kill(first, signal);
        QTRY_VERIFY(m_player->playerPid().has_value() && *m_player->playerPid() != first);
        QTRY_COMPARE(starts(), 2);
        QVERIFY(reaped(first));
        QTRY_COMPARE(requests().size(), playing ? 2 : 0);
        if (!playing) {
            m_player->play(-1, u"/m/a.mp3"_s);
            QTRY_COMPARE(requests().size(), 1);
        }
    }

    // A player that crashes as soon as it starts is started again a few times for each
    // request, not for ever.
    void aPlayerThatCrashesAtOnceIsStartedAFewTimesOnly()
    {
        start(crashesAtOnce);
        m_player->prepare(u"/m/a.mp3"_s);
        QTRY_VERIFY(!m_player->playerPid().has_value() && m_player->livePids().empty());
        QCOMPARE(starts(), 4);
        m_player->play(-1, u"/m/a.mp3"_s);
        QTRY_VERIFY(!m_player->playerPid().has_value() && m_player->livePids().empty());
        QCOMPARE(starts(), 8);
    }

    // A player that does not start the music is taken for hung, killed, and replaced by one
    // that is told again.
    void aPlayerThatDoesNotAnswerIsReplaced()
    {
        start(answersWhenStartedAgain);
        m_player->prepare(u"/m/a.mp3"_s);
        const pid_t hung = *m_player->playerPid();
        m_player->play(-1, u"/m/a.mp3"_s);
        QTRY_COMPARE_WITH_TIMEOUT(starts(), 2, 5000);
        QTRY_COMPARE(requests().size(), 2);
        QTRY_VERIFY(reaped(hung));
        QCOMPARE(requests().at(0), requests().at(1));
        // The one that answered is kept past the time an answer is due.
        const pid_t answered = *m_player->playerPid();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(u"alive past the deadline"_s), 5000);
        QCOMPARE(*m_player->playerPid(), answered);
        QCOMPARE(starts(), 2);
    }

    // One that ends by itself had nothing (more) to play: the same request would do the same.
    void aPlayerThatFinishesIsNotReplaced()
    {
        start(finishes);
        m_player->play(-1, u"/dev/zero"_s);
        const pid_t finished = *m_player->playerPid();
        QTRY_VERIFY(reaped(finished));
        QTRY_VERIFY(!m_player->playerPid().has_value());
        QCOMPARE(starts(), 1);
    }

    // However much there is to say and however little the player reads, nothing waits on it.
    void aPlayerThatDoesNotReadHoldsNothingUp()
    {
        start(neverReads);
        m_player->prepare(u"/m/a.mp3"_s);
        const pid_t stuck = *m_player->playerPid();
        QTRY_COMPARE(starts(), 1);
        ::kill(stuck, SIGSTOP);
        m_player->play(-1, u"/"_s + QString(1'000'000, u'a'));
        m_player->stop();
        QTRY_VERIFY(reaped(stuck));
    }

    void aPlayerThatCannotStartCostsTheMusicOnly()
    {
        m_player = std::make_unique<PlayerProcess>(QFile::encodeName(m_dir.filePath(u"none"_s)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"would not start"_s));
        m_player->prepare(u"/m/a.mp3"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"would not start"_s));
        m_player->play(-1, u"/m/a.mp3"_s);
        m_player->stop();
        QCOMPARE(m_player->playerPid(), std::nullopt);
    }

private:
    void start(const QByteArray &behaviour)
    {
        m_script = m_dir.filePath(u"player-%1"_s.arg(++m_scripts));
        QFile script(m_script);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QByteArray(fakePlayer).replace("%1", behaviour));
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        m_player = std::make_unique<PlayerProcess>(QFile::encodeName(m_script));
    }

    QStringList log() const
    {
        QFile file(m_script + u".log"_s);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    int starts() const { return int(log().filter(QRegularExpression(u"^started"_s)).size()); }

    QList<QByteArray> requests() const
    {
        QList<QByteArray> requests;
        for (const QString &line : log()) {
            if (line.startsWith(u"request "_s))
                requests << QByteArray::fromHex(line.mid(8).toLatin1());
        }
        return requests;
    }

    QTemporaryDir m_dir;
    QString m_script;
    int m_scripts = 0;
    std::unique_ptr<PlayerProcess> m_player;
};

QTEST_GUILESS_MAIN(PlayerProcessTest)
#include "tst_player_process.moc"
