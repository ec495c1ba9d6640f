// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "player_process.h"

#include "child_process.h"
#include "player/play_request.h"

#include <QCoreApplication>
#include <QDir>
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

// The music is heard some tens of milliseconds after the request; a player that has not
// started it by this time is taken for hung.
constexpr int answerDueMs = 1000;
// Replacements each request allows: enough for a player killed or crashed once by chance, few
// enough that one that fails at once is not started over and over.
constexpr int replacementsPerRequest = 3;
// What the player sends once its music is heard.
constexpr char startedAnswer = 'p';

} // namespace

// One player process and this program's end of its socket.
struct PlayerProcess::Player {
    std::unique_ptr<ChildProcess> process;
    int socket = -1;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    // What the socket had no room for yet.
    QByteArray unsent;
    bool playing = false;
    bool heard = false;

    Player() = default;
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;
    ~Player()
    {
        readable.reset();
        writable.reset();
        if (socket >= 0)
            close(socket);
    }
};

PlayerProcess::PlayerProcess(QByteArray executable)
    : m_executable(std::move(executable))
{
    m_answerDue.setSingleShot(true);
    QObject::connect(&m_answerDue, &QTimer::timeout, &m_context, [this] { noAnswer(); });
    m_tellSoon.setSingleShot(true);
    QObject::connect(&m_tellSoon, &QTimer::timeout, &m_context, [this] {
        if (m_player && m_player->playing)
            tell();
    });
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
        m_replacementsLeft = replacementsPerRequest;
        if (!m_player)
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
    m_replacementsLeft = replacementsPerRequest;
    if (m_player && m_player->playing)
        retire();
    if (!m_player && !startPlayer())
        return;
    m_player->playing = true;
    // Told on the event loop's next pass, once the alert's box, shown right after this call,
    // is on its way to the screen: the player and the sound server getting to work meanwhile
    // would hold the box back.
    m_tellSoon.start(0);
}

void PlayerProcess::stop()
{
    m_wanted = false;
    m_request.clear();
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
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        qWarning("ticora: no music: no socket for the player: %s", strerror(errno));
        return false;
    }
    auto player = std::make_unique<Player>();
    player->socket = sockets[0];
    Player *const started = player.get();
    player->process = ChildProcess::start(m_executable, sockets[1],
                                          [this, started](bool done) { ended(started, done); });
    const int why = errno;
    close(sockets[1]);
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
    m_player = std::move(player);
    return true;
}

void PlayerProcess::tell()
{
    m_player->playing = true;
    m_player->heard = false;
    m_player->unsent = m_request;
    flush(*m_player);
    m_answerDue.start(answerDueMs);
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
            // The player is gone; its end is told in a moment.
            player.unsent.clear();
        }
    }
    player.writable->setEnabled(false);
}

void PlayerProcess::readAnswer(Player &player)
{
    char answer[16];
    const ssize_t got = recv(player.socket, answer, sizeof answer, MSG_DONTWAIT);
    if (got > 0) {
        if (std::memchr(answer, startedAnswer, std::size_t(got)) && &player == m_player.get()) {
            player.heard = true;
            m_answerDue.stop();
        }
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Closed at the player's end: it is ending, which its process tells.
        player.readable->setEnabled(false);
    }
}

void PlayerProcess::ended(Player *player, bool finished)
{
    if (player != m_player.get()) {
        std::erase_if(m_ending, [player](const auto &ending) { return ending.get() == player; });
        return;
    }
    m_player.reset();
    m_tellSoon.stop();
    m_answerDue.stop();
    // Finished means it had nothing (more) to play: the same request would end the same way.
    if (!finished)
        replace();
}

void PlayerProcess::retire()
{
    m_tellSoon.stop();
    m_answerDue.stop();
    if (!m_player)
        return;
    m_player->process->kill();
    // Kept until it has been reaped, which the event loop tells.
    if (m_player->process->running())
        m_ending.push_back(std::move(m_player));
    m_player.reset();
}

void PlayerProcess::replace()
{
    if (!m_wanted && m_request.isEmpty())
        return;
    if (m_replacementsLeft <= 0) {
        qWarning("ticora: no music: the player keeps failing; it is started again at the next "
                 "request");
        return;
    }
    --m_replacementsLeft;
    if (startPlayer() && !m_request.isEmpty())
        tell();
}

void PlayerProcess::noAnswer()
{
    if (!m_player || !m_player->playing || m_player->heard)
        return;
    qWarning("ticora: the player did not start the music within %d ms; starting another",
             answerDueMs);
    retire();
    replace();
}

} // namespace ticora
