// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/music/player_process.h"
#include "platform/music/replacement_delay.h"
#include "player/protocol.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

using namespace ticora;
using namespace Qt::StringLiterals;

namespace {

// A player's part played by a script: it notes each start (with the time, its session and
// whether its output or error is a terminal) and each request it reads in <script>.log, then
// behaves as the test sets it. A player that plays reports so, and then its heartbeat.
constexpr auto fakePlayer = R"(#!/usr/bin/python3
import os, signal, sys, time
log = open(sys.argv[0] + ".log", "a", buffering=1)
log.write(f"started {os.getpid()} {time.monotonic()} session {os.getsid(0)} "
          f"terminal {os.isatty(1) or os.isatty(2)}\n")
starts = sum(1 for line in open(sys.argv[0] + ".log") if line.startswith("started"))

def request():
    data = b""
    while data.count(b"\0") < 2:
        chunk = os.read(0, 65536)
        if not chunk:
            sys.exit(0)
        data += chunk
    log.write(f"request {data.hex()}\n")

def play(beats=None):
    os.write(0, b"crp")
    while beats is None or beats > 0:
        os.write(0, b".")
        time.sleep(0.25)
        beats = None if beats is None else beats - 1

%1
)";

const QByteArray answers = "request()\nplay()";
const QByteArray crashesAtOnce = "os.kill(os.getpid(), signal.SIGSEGV)";
const QByteArray fallsSilentTheFirstTime
    = "request()\nif starts > 1:\n    play()\nplay(4)\nsignal.pause()";
const QByteArray finishes = "request()\nsys.exit(0)";
const QByteArray cannotPlay = "request()\nsys.stderr.write('ticora-player: no music: why\\n')\n"
                              "sys.exit(2)";
const QByteArray failsTheFirstTime = "request()\nif starts > 1:\n    play()\nplay(2)\nsys.exit(1)";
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

    // The request waits for its cue (the alert's box on the screen), and goes once on it; with
    // no cue, it goes all the same a moment later.
    void theRequestGoesOnItsCue_data()
    {
        QTest::addColumn<int>("cueWaitMs");
        QTest::addColumn<int>("cues");
        QTest::newRow("cued, the wait longer than the test") << 3'600'000 << 1;
        QTest::newRow("cued twice") << 3'600'000 << 2;
        QTest::newRow("no cue") << PlayerProcess::cueAtLatestMs << 0;
    }
    void theRequestGoesOnItsCue()
    {
        QFETCH(int, cueWaitMs);
        QFETCH(int, cues);
        start(answers, cueWaitMs);
        m_player->prepare(u"/m/a.mp3"_s);
        m_player->play(-1, u"/m/a.mp3"_s);
        for (int i = 0; i < cues; ++i)
            m_player->cue();
        QTRY_COMPARE(requests(), QList<QByteArray>{"-1\0/m/a.mp3\0"_ba});
        m_player->cue();
        m_player->stop();
        QCOMPARE(requests().size(), 1);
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
    // was playing has the play request sent again to its replacement.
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

    // A player that crashes as soon as it starts is started again for as long as music is
    // wanted, each time after a longer wait.
    void aPlayerThatKeepsCrashingIsStartedAgainEverLater()
    {
        start(crashesAtOnce);
        m_player->play(-1, u"/m/a.mp3"_s);
        QTRY_VERIFY_WITH_TIMEOUT(starts() >= 5, 5000);
        const QList<double> times = startTimes();
        ReplacementDelay delay;
        for (qsizetype i = 1; i < 5; ++i) {
            // Timed by each fake's own start, a Python interpreter's, which varies by tens of
            // milliseconds on a busy machine.
            const double waited = (times.at(i) - times.at(i - 1)) * 1000;
            const int due = delay.afterFailure();
            QVERIFY2(
                waited >= due - 100,
                qPrintable(u"start %1 came after %2 ms, not %3"_s.arg(i).arg(waited).arg(due)));
        }
        m_player->stop();
        QTRY_VERIFY(m_player->livePids().empty());
        QCOMPARE(m_player->playerPid(), std::nullopt);
    }

    // A player that falls silent while it plays is taken for stuck, killed, and replaced by one
    // that is sent the play request again; one that goes on reporting is kept, however long it
    // plays.
    void aPlayerThatFallsSilentIsReplaced()
    {
        start(fallsSilentTheFirstTime);
        m_player->prepare(u"/m/a.mp3"_s);
        const pid_t hung = *m_player->playerPid();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"reported nothing"_s));
        m_player->play(-1, u"/m/a.mp3"_s);
        QTRY_COMPARE_WITH_TIMEOUT(starts(), 2, 5000);
        QTRY_COMPARE(requests().size(), 2);
        QTRY_VERIFY(reaped(hung));
        QCOMPARE(requests().at(0), requests().at(1));
        const pid_t reporting = *m_player->playerPid();
        const qint64 since = QDateTime::currentMSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() - since
                                     > 2 * player::protocol::silenceLimitMs,
                                 5 * player::protocol::silenceLimitMs);
        QCOMPARE(*m_player->playerPid(), reporting);
        QCOMPARE(starts(), 2);
    }

    // How a player ends says whether another should take its place: one that finished had
    // nothing (more) to play, one that cannot play the file would fail the same way again,
    // one that failed otherwise (a sound server lost) is replaced at once and sent the request
    // again.
    void howAPlayerEndsSaysWhetherToReplaceIt_data()
    {
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<int>("starts");
        QTest::newRow("finished") << finishes << 1;
        QTest::newRow("cannot play the file") << cannotPlay << 1;
        QTest::newRow("failed") << failsTheFirstTime << 2;
    }
    void howAPlayerEndsSaysWhetherToReplaceIt()
    {
        QFETCH(QByteArray, behaviour);
        QFETCH(int, starts);
        start(behaviour);
        if (behaviour == cannotPlay) {
            QTest::ignoreMessage(QtWarningMsg, "ticora-player: no music: why");
            QTest::ignoreMessage(QtWarningMsg, "ticora: no music for this alert");
        }
        m_player->play(-1, u"/m/a.mp3"_s);
        const pid_t first = *m_player->playerPid();
        QTRY_VERIFY(reaped(first));
        QTRY_COMPARE(this->starts(), starts);
        QTRY_COMPARE(requests().size(), starts);
        if (starts == 1)
            QTRY_VERIFY(!m_player->playerPid().has_value());
        else
            QVERIFY(m_player->playerPid().has_value());
    }

    // The player has no terminal, whatever this program was started from: a session of its
    // own, and neither its output nor its error a terminal.
    void thePlayerHasNoTerminal()
    {
        start(answers);
        m_player->prepare(u"/m/a.mp3"_s);
        QTRY_COMPARE(starts(), 1);
        const QStringList words
            = log().filter(QRegularExpression(u"^started"_s)).first().split(u' ');
        QVERIFY(words.at(4).toInt() != getsid(0));
        QCOMPARE(words.at(6), u"False"_s);
    }

    // What the player writes on its standard error reaches this program's log a line at a
    // time, marked as the player's, printable, and only so much of it.
    void thePlayersErrorsReachTheLog()
    {
        start("sys.stderr.write('ticora-decoder: refused system call openat\\n')\n"
              "sys.stderr.write('ticora: a line that would pass for the program\\'s\\n')\n"
              "sys.stderr.write('a bell \\a and an escape \\x1b[31m\\n')\n"
              "sys.stderr.write('x' * 2500)\n"
              "sys.stderr.write('\\n'.join(str(n) for n in range(200)))\n"
              "sys.exit(0)");
        QTest::ignoreMessage(QtWarningMsg, "ticora-decoder: refused system call openat");
        QTest::ignoreMessage(QtWarningMsg,
                             "ticora-player: ticora: a line that would pass for the program's");
        QTest::ignoreMessage(QtWarningMsg, "ticora-player: a bell ? and an escape ?[31m");
        QTest::ignoreMessage(QtWarningMsg,
                             QByteArray("ticora-player: " + QByteArray(1000, 'x')).constData());
        QTest::ignoreMessage(QtWarningMsg,
                             QByteArray("ticora-player: " + QByteArray(1000, 'x')).constData());
        QTest::ignoreMessage(
            QtWarningMsg, QByteArray("ticora-player: " + QByteArray(500, 'x') + "0").constData());
        for (int n = 1; n <= 94; ++n)
            QTest::ignoreMessage(QtWarningMsg,
                                 QByteArray("ticora-player: " + QByteArray::number(n)).constData());
        QTest::ignoreMessage(QtWarningMsg, "ticora: the player's further messages are left out");
        m_player->prepare(u"/m/a.mp3"_s);
        const pid_t player = *m_player->playerPid();
        QTRY_VERIFY(reaped(player));
        QTRY_VERIFY(!m_player->playerPid().has_value());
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
    void start(const QByteArray &behaviour, int cueWaitMs = PlayerProcess::cueAtLatestMs)
    {
        m_script = m_dir.filePath(u"player-%1"_s.arg(++m_scripts));
        QFile script(m_script);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QByteArray(fakePlayer).replace("%1", behaviour));
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        m_player = std::make_unique<PlayerProcess>(QFile::encodeName(m_script), cueWaitMs);
    }

    QStringList log() const
    {
        QFile file(m_script + u".log"_s);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    int starts() const { return int(log().filter(QRegularExpression(u"^started"_s)).size()); }

    QList<double> startTimes() const
    {
        QList<double> times;
        for (const QString &line : log().filter(QRegularExpression(u"^started"_s)))
            times << line.split(u' ').at(2).toDouble();
        return times;
    }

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
