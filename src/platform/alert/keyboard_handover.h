// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/idle_clock.h"

#include <QtGlobal>

namespace ticora {

// When an alert's box, shown without the keyboard, may ask for it: not while the user types or
// clicks in another program, whose keys would then reach the box instead. Each reading of how
// long keyboard and pointer have been still gives the next step. A reading that did not come
// (a desktop slow to answer) counts as the user's being busy: a slow desktop is when a user
// is most likely to type ahead. Only where the desktop keeps no count at all does the box ask
// at once, a limited number of times. Where the window manager keeps the box beneath the
// window with the focus (a full-screen one, on some desktops) it takes the keyboard at once,
// for an alert must be seen. Its guard then keeps stray keys from it.
class KeyboardHandover {
public:
    // Still for this long, the user has paused: longer than the gap between a typist's keys.
    static constexpr qint64 pauseMs = 1000;
    // How often the stillness is read while the box waits; the first time once it shows
    // sooner, to find it beneath a full-screen window before the user misses it.
    static constexpr int readingGapMs = 100;
    static constexpr int firstLookMs = 20;
    // How many times a box on a desktop with no count asks for the keyboard, a reading's gap
    // apart.
    static constexpr int blindRequests = 20;
    // Asked this many times in a row in vain, the box takes the keyboard itself as well: KWin
    // does not answer a window that it mapped without the keyboard.
    static constexpr int requestsBeforeTaking = 5;

    enum class Step { AskForKeyboard, TakeKeyboard, Wait, GiveUp };

    Step afterReading(IdleReading reading, bool beneathTheFocusedWindow = false);

private:
    Step ask();

    int m_blindRequestsLeft = blindRequests;
    int m_requestsInARow = 0;
};

} // namespace ticora
