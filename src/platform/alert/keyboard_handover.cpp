// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "keyboard_handover.h"

namespace ticora {

KeyboardHandover::Step KeyboardHandover::afterReading(IdleReading reading,
                                                      bool beneathTheFocusedWindow)
{
    // Unseen, the alert might as well not have come: the box takes the keyboard at once.
    if (beneathTheFocusedWindow)
        return Step::TakeKeyboard;
    switch (reading.kind) {
    case IdleReading::Kind::NoClock:
        return m_blindRequestsLeft-- > 0 ? ask() : Step::GiveUp;
    case IdleReading::Kind::Still:
        if (reading.stillMs >= pauseMs)
            return ask();
        break;
    case IdleReading::Kind::Unsure:
        break;
    }
    m_requestsInARow = 0;
    return Step::Wait;
}

KeyboardHandover::Step KeyboardHandover::ask()
{
    return ++m_requestsInARow > requestsBeforeTaking ? Step::TakeKeyboard : Step::AskForKeyboard;
}

} // namespace ticora
