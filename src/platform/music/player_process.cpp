// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "player_process.h"

#include "platform/music/child_process.h"
#include "player/play_request.h"
#include "player/protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

// What one player may write to the log: enough for any account of a failure, not enough to
// flood the log whatever its decoder writes.
constexpr int logLinesPerPlayer = 100;
constexpr qsizetype longestLogLine = 1000;

// The line as it goes to the log: one line, printable, and marked as the player's whatever it
// says.
QByteArray logLine(QByteArray line)
{
    if (line.size() > longestLogLine)
        line.truncate(longestLogLine);
    for (char &c : line) {
        if ((c >= 0 && c < ' ' && c != '\t') || c == 0x7f)
            c = '?';
    }
    if (!line.startsWith("ticora-player: ") && !line.startsWith("ticora-decoder: "))
        line.prepend("ticora-player: ");
    return line;
}

} // namespace

// One player process and this program's ends of its socket and of its standard error.
struct PlayerProcess::Player {
    std::unique_ptr<ChildProcess> process;
    int socket = -1;
    int log = -1;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    std::unique_ptr<QSocketNotifier> logReadable;
    // What the socket had no room for yet.
    QByteArray unsent;
    // The log's last line, not yet ended.
    QByteArray logPart;
    int logLines = 0;
    bool playing = false;
    bool heard = false;
    QElapsedTimer heardSince;
    bool settled = false;

    Player() = default;
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;
    ~Player()
    {
        readable.reset();
        writable.reset();
        logReadable.reset();
        if (socket >= 0)
            close(socket);
        if (log >= 0)
            close(log);
    }
};

PlayerProcess::PlayerProcess(QByteArray executable, int cueWaitMs)
    : m_executable(std::move(executable))
    , m_cueWaitMs(cueWaitMs)
{
    m_silence.setSingleShot(true);
    QObject::connect(&m_silence, &QTimer::timeout, &m_context, [this] { silent(); });
    m_cueAtLatest.setSingleShot(true);
    QObject::connect(&m_cueAtLatest, &QTimer::timeout, &m_context, [this] {
        if (m_player && m_player->playing)
            tell();
    });
    m_replaceSoon.setSingleShot(true);
    QObject::connect(&m_replaceSoon, &QTimer::timeout, &m_context, [this] { replace(); });
}

PlayerProcess::~PlayerProcess()
{
    m_player.reset();
    m_ending.clear();
}

QByteArray PlayerProcess::playerExecutable()
{
    const QString home = QCoreApplication::applicationDirPath();
    const QString installed = home + u'/' + QStringLiteral(TICORA_PLAYER_DIR);
    for (const QString &folder : {installed, home}) {
        const QFileInfo candidate(folder + u"/ticora-player"_s);
        if (candidate.isFile() && candidate.isExecutable())
            return QFile::encodeName(QDir::cleanPath(candidate.filePath()));
    }
    return QFile::encodeName(QDir::cleanPath(installed + u"/ticora-player"_s));
}

void PlayerProcess::prepare(const QString &path)
{
    m_wanted = !path.isEmpty();
    if (m_wanted) {
        m_delay.reset();
        if (!m_player && !m_replaceSoon.isActive())
            startPlayer();
    } else if (m_player && !m_player->playing) {
        retire();
    }
}

void PlayerProcess::play(int loops, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    m_request = QByteArray::fromStdString(
        player::encodePlayRequest(loops, {name.constData(), std::size_t(name.size())}));
    m_delay.reset();
    m_replaceSoon.stop();
    if (m_player && m_player->playing)
        retire();
    if (!m_player && !startPlayer()) {
        // Short of descriptors or processes for the moment, perhaps: tried again, later.
        replaceLater();
        return;
    }
    m_player->playing = true;
    // The player, its decoder and the sound server getting to work would take the processor
    // from the window manager and the X server while they bring the alert's box, shown right
    // after this call, to the screen.
    m_cueAtLatest.start(m_cueWaitMs);
}

void PlayerProcess::cue()
{
    if (m_cueAtLatest.isActive() && m_player && m_player->playing)
        tell();
}

void PlayerProcess::stop()
{
    m_wanted = false;
    m_request.clear();
    m_replaceSoon.stop();
    retire();
}

std::optional<pid_t> PlayerProcess::playerPid() const
{
    if (!m_player)
        return std::nullopt;
    return m_player->process->pid();
}

std::vector<pid_t> PlayerProcess::livePids() const
{
    std::vector<pid_t> pids;
    if (m_player && m_player->process->running())
        pids.push_back(m_player->process->pid());
    for (const auto &player : m_ending) {
        if (player->process->running())
            pids.push_back(player->process->pid());
    }
    return pids;
}

bool PlayerProcess::startPlayer()
{
    int sockets[2];
    int log[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        qWarning("ticora: no music: no socket for the player: %s", strerror(errno));
        return false;
    }
    if (pipe2(log, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("ticora: no music: no pipe for the player's log: %s", strerror(errno));
        close(sockets[0]);
        close(sockets[1]);
        return false;
    }
    auto player = std::make_unique<Player>();
    player->socket = sockets[0];
    player->log = log[0];
    Player *const started = player.get();
    player->process = ChildProcess::start(m_executable, sockets[1], log[1],
                                          [this, started](int status) { ended(started, status); });
    const int why = errno;
    close(sockets[1]);
    close(log[1]);
    if (!player->process) {
        qWarning("ticora: no music: the player %s would not start: %s", m_executable.constData(),
                 strerror(why));
        return false;
    }
    // Only this end: the player reads its own end blocking.
    fcntl(player->socket, F_SETFL, fcntl(player->socket, F_GETFL) | O_NONBLOCK);
    player->readable = std::make_unique<QSocketNotifier>(player->socket, QSocketNotifier::Read);
    QObject::connect(player->readable.get(), &QSocketNotifier::activated, &m_context,
                     [this, started] { readAnswer(*started); });
    player->writable = std::make_unique<QSocketNotifier>(player->socket, QSocketNotifier::Write);
    player->writable->setEnabled(false);
    QObject::connect(player->writable.get(), &QSocketNotifier::activated, &m_context,
                     [this, started] { flush(*started); });
    player->logReadable = std::make_unique<QSocketNotifier>(player->log, QSocketNotifier::Read);
    QObject::connect(player->logReadable.get(), &QSocketNotifier::activated, &m_context,
                     [this, started] { readLog(*started); });
    m_player = std::move(player);
    return true;
}

void PlayerProcess::tell()
{
    m_cueAtLatest.stop();
    m_player->playing = true;
    m_player->heard = false;
    m_player->settled = false;
    m_player->unsent = m_request;
    flush(*m_player);
    m_silence.start(player::protocol::silenceLimitMs);
}

void PlayerProcess::flush(Player &player)
{
    // Never blocks: what the socket has no room for waits until it has.
    while (!player.unsent.isEmpty()) {
        const ssize_t sent = send(player.socket, player.unsent.constData(),
                                  std::size_t(player.unsent.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            player.unsent.remove(0, qsizetype(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            player.writable->setEnabled(true);
            return;
        } else if (errno != EINTR) {
            // The player is gone; its end is reported in a moment.
            player.unsent.clear();
        }
    }
    player.writable->setEnabled(false);
}

void PlayerProcess::readAnswer(Player &player)
{
    char answer[64];
    const ssize_t got = recv(player.socket, answer, sizeof answer, MSG_DONTWAIT);
    if (got > 0) {
        if (&player != m_player.get() || !player.playing)
            return;
        // Any report shows the player is getting on.
        m_silence.start(player::protocol::silenceLimitMs);
        if (std::memchr(answer, player::protocol::playing, std::size_t(got)) && !player.heard) {
            player.heard = true;
            player.heardSince.start();
        }
        // Only music that went on for a while starts the replacement waits over: a player
        // that fails just after it starts playing would otherwise be replaced in a tight loop.
        if (player.heard && !player.settled
            && player.heardSince.elapsed() >= player::protocol::settledAfterMs) {
            player.settled = true;
            m_delay.reset();
        }
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Closed at the player's end: it is ending, which its process tells.
        player.readable->setEnabled(false);
    }
}

void PlayerProcess::readLog(Player &player)
{
    char bytes[4096];
    for (;;) {
        const ssize_t got = read(player.log, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Ended at the other end (the player and its decoder are gone): what is left is a
            // last line.
            if (got == 0 || errno != EAGAIN) {
                player.logReadable->setEnabled(false);
                if (!player.logPart.isEmpty())
                    player.logPart += '\n';
            }
            if (got < 0 && errno == EAGAIN && player.logPart.size() <= longestLogLine)
                break;
        } else {
            player.logPart.append(bytes, got);
        }
        for (;;) {
            // A line too long for the log goes in pieces.
            const qsizetype end = player.logPart.indexOf('\n');
            if (end < 0 && player.logPart.size() <= longestLogLine)
                break;
            const qsizetype cut = end < 0 || end > longestLogLine ? longestLogLine : end;
            const QByteArray line = player.logPart.left(cut);
            player.logPart.remove(0, cut == end ? cut + 1 : cut);
            if (++player.logLines <= logLinesPerPlayer)
                qWarning("%s", logLine(line).constData());
            else if (player.logLines == logLinesPerPlayer + 1)
                qWarning("ticora: the player's further messages are left out");
        }
        if (got <= 0)
            break;
    }
}

void PlayerProcess::ended(Player *player, int status)
{
    // Its last words, which may still wait in the pipe.
    if (player->logReadable->isEnabled())
        readLog(*player);
    if (player != m_player.get()) {
        std::erase_if(m_ending, [player](const auto &ending) { return ending.get() == player; });
        return;
    }
    m_player.reset();
    m_cueAtLatest.stop();
    m_silence.stop();
    if (status == player::protocol::finished)
        return;
    if (status == player::protocol::cannotPlay) {
        // The same file would end the same way; the player said why.
        qWarning("ticora: no music for this alert");
        return;
    }
    replaceLater();
}

void PlayerProcess::retire()
{
    m_cueAtLatest.stop();
    m_silence.stop();
    if (!m_player)
        return;
    m_player->process->kill();
    // Kept until it has been reaped, which the event loop tells.
    if (m_player->process->running())
        m_ending.push_back(std::move(m_player));
    m_player.reset();
}

void PlayerProcess::replaceLater()
{
    if (!m_wanted && m_request.isEmpty())
        return;
    const int wait = m_delay.afterFailure();
    if (wait > 0)
        qWarning("ticora: the player failed again; another starts in %d ms", wait);
    m_replaceSoon.start(wait);
}

void PlayerProcess::replace()
{
    if (m_player || (!m_wanted && m_request.isEmpty()))
        return;
    if (!startPlayer()) {
        if (!m_request.isEmpty())
            replaceLater();
        return;
    }
    if (!m_request.isEmpty())
        tell();
}

void PlayerProcess::silent()
{
    if (!m_player || !m_player->playing)
        return;
    qWarning("ticora: the player has reported nothing for %d ms; starting another",
             player::protocol::silenceLimitMs);
    retire();
    replaceLater();
}

} // namespace ticora
