// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <memory>

namespace ticora {

// Qt's message box, kept above other windows. A box built ahead with prepare() comes at a
// moment of its own, not in answer to the user: it is brought in front of the program the user
// is at work in, and answers no key or click until the user has paused (AcknowledgementGuard),
// its OK greyed until then. The clock tells how long it has been up.
std::unique_ptr<MessageBox> desktopMessageBox(std::shared_ptr<const Clock> clock);

} // namespace ticora
