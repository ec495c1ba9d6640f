// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/idle_clock.h"
#include "platform/services.h"

#include <functional>
#include <memory>

namespace ticora {

// Qt's message box, kept above other windows. A box built ahead with prepare() comes at a
// moment of its own, not in answer to the user: it shows in front of the program the user is
// at work in without taking the keyboard from it, and takes the keyboard once the idle clock
// says the user has paused (KeyboardHandover). Until the user has paused, it answers no key or
// click that reaches it all the same (AcknowledgementGuard), its OK greyed meanwhile. The clock
// tells how long it has been up; wakeScreen() lights a blank screen for it.
std::unique_ptr<MessageBox> desktopMessageBox(std::shared_ptr<const Clock> clock,
                                              std::unique_ptr<IdleClock> idle,
                                              std::function<void()> wakeScreen);

} // namespace ticora
