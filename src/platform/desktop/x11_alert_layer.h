// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

namespace ticora {

// KWin on a Wayland session stacks the full-screen window that has the focus above every
// window kept above, and an X program there cannot see that window to know it is beneath it.
// Only its critical notifications go above it: an alert's box, which must be seen while the
// user types into that window, is made one there. KWin gives those no title bar and no focus
// when they map, but gives them the focus when they ask for it. Elsewhere the window stays as
// the toolkit made it. The window must have its native window; made one before it is shown,
// it is made one again each time the toolkit writes its type anew, as it does with any change
// of its flags.
void stackAboveFullScreenWindows(QWidget &window);

} // namespace ticora
