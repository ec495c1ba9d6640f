// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace ticora {

// Lights a blank screen for an alert, as a key press would: the X server's screen saver is
// reset and the display's power turned on where DPMS had it off, and the desktop's screen
// saver service, where one runs, is notified of activity. Its answer is not waited for. A locked
// screen stays locked: the box is there once its user unlocks it.
void wakeTheScreen();

} // namespace ticora
