// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMediaPlayer>

#include <algorithm>

namespace ticora {

// How many times the music player plays its file, and whether to start it again when it ends.
// Kept apart from the player so that the counting can be tried without playing anything.
class PlayRounds {
public:
    // loops < 0: until stopped; otherwise that many times, at least once.
    void start(int loops) { m_left = loops < 0 ? -1 : std::max(loops, 1); }
    void stop() { m_left = 0; }

    // Told each media status the player reports, with the file's duration: whether to play the
    // file again from its beginning now.
    bool playAgain(QMediaPlayer::MediaStatus status, qint64 durationMs)
    {
        // A file with nothing in it would otherwise be reloaded as fast as the machine can.
        if (status != QMediaPlayer::EndOfMedia || durationMs <= 0 || m_left == 0)
            return false;
        if (m_left > 0)
            --m_left;
        return m_left != 0;
    }

private:
    // How many more times the file is to be played, counting the current one; -1 for ever.
    int m_left = 0;
};

} // namespace ticora
