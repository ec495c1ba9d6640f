// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <optional>

namespace ticora {

// When an alert's box, shown without the keyboard, may ask for it: not while the user types or
// clicks in another program, whose keys would then reach the box instead. Each reading of how
// long keyboard and pointer have been still gives the next step. Where there is no reading,
// the box asks at once, a limited number of times. Where the window manager keeps the box
// beneath the window with the focus (a full-screen one, on some desktops) it takes the keyboard
// at once, for an alert must be seen. Its guard then keeps stray keys from it.
class KeyboardHandover {
public:
    // Still for this long, the user has paused: longer than the gap between a typist's keys.
    static constexpr qint64 pauseMs = 1000;
    // How often the stillness is read while the box waits; the first time once it shows
    // sooner, to find it beneath a full-screen window before the user misses it.
    static constexpr int readingGapMs = 100;
    static constexpr int firstLookMs = 20;
    // How many times a box with no reading asks for the keyboard, a reading's gap apart.
    static constexpr int blindRequests = 20;
    // Asked this many times in a row in vain, the box takes the keyboard itself as well: KWin
    // does not answer a window that it mapped without the keyboard.
    static constexpr int requestsBeforeTaking = 5;

    enum class Step { AskForKeyboard, TakeKeyboard, Wait, GiveUp };

    Step afterReading(std::optional<qint64> idleMs, bool beneathTheFocusedWindow = false);

private:
    Step ask();

    int m_blindRequestsLeft = blindRequests;
    int m_requestsInARow = 0;
};

} // namespace ticora
