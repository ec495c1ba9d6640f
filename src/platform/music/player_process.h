// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/music/replacement_delay.h"
#include "platform/services.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

namespace ticora {

// The music plays in a program of its own, ticora-player, so that nothing the file, its
// decoder or the sound server does can freeze or end the reminder: this process never opens
// the music file, never loads an audio library, and never waits on the player. The player is
// started when a reminder with music is armed, asked to play over a socket at the due second,
// and killed when the music is to stop. What it writes on its standard error is copied to this
// program's log. While the music is wanted, a player that fails is replaced, with a growing
// wait if it keeps failing, and one that falls silent (no report for a while) is taken for
// stuck, killed and replaced; one that ends saying it cannot play the file is not.
class PlayerProcess final : public MusicPlayer {
public:
    // An alert's box that has not reached the screen by then may never: the music does not
    // wait for it any longer.
    static constexpr int cueAtLatestMs = 50;

    // The player's program, as found by playerExecutable().
    explicit PlayerProcess(QByteArray executable, int cueWaitMs = cueAtLatestMs);
    ~PlayerProcess() override;

    // A non-empty path has a player started and waiting; the empty one has a waiting player
    // ended. Music that plays goes on either way.
    void prepare(const QString &path) override;
    void play(int loops, const QString &path) override;
    void cue() override;
    void stop() override;

    // The player's program: installed in the program's library folder, or beside the program
    // in the build tree.
    static QByteArray playerExecutable();

    // For tests: the current player's process, whether waiting or playing.
    std::optional<pid_t> playerPid() const;
    // For tests: every player process not yet reaped, the current one and those ended.
    std::vector<pid_t> livePids() const;

private:
    struct Player;

    bool startPlayer();
    void tell();
    void flush(Player &player);
    void readAnswer(Player &player);
    void readLog(Player &player);
    void ended(Player *player, int status);
    void retire();
    void replaceLater();
    void replace();
    void silent();

    QByteArray m_executable;
    // The current player, and those killed that have not yet been reaped.
    std::unique_ptr<Player> m_player;
    std::vector<std::unique_ptr<Player>> m_ending;
    // A reminder with music is armed: a player should be waiting.
    bool m_wanted = false;
    // The play request while the music should sound, to be sent again to a replacement.
    QByteArray m_request;
    ReplacementDelay m_delay;
    // The request waits for its cue, up to m_cueWaitMs.
    int m_cueWaitMs;
    QTimer m_cueAtLatest;
    QTimer m_replaceSoon;
    // Restarted by each of the playing player's reports.
    QTimer m_silence;
    QObject m_context;
};

} // namespace ticora
