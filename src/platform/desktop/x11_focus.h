// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

namespace ticora {

// Window managers keep the focus from a window that opens by itself while its user types
// elsewhere (focus-stealing prevention): they compare the time the window was shown, or asked
// for the focus, with that of the user's last key or click. Qt stamps both with the time of
// the last event the program received, which for a program that sat in the tray may be hours
// old. These take the X server's time of now instead. Elsewhere than on X they do what the
// toolkit does.

// Runs then() with the X server's present time once Qt's X connection has taken it in as its
// own, so that a window shown from then() carries it as its user time and in its own request
// for the focus. The window must have its native window already; should it go first, then()
// does not run. Not on X, then() runs at once, with 0.
void afterServerTimeTaken(QWidget &window, std::function<void(quint32 serverTime)> then);

// Asks the window manager for the focus for a shown window, as of that server time.
void askForFocus(QWidget &window, quint32 serverTime);

// Marks a shown window as asking for its user's attention: the taskbar shows it, and the window
// manager's key for such a window (KWin's Meta+Ctrl+A) gives it the focus.
void demandAttention(QWidget &window);

// Gives a shown window the keyboard focus itself, as of that server time, for a window manager
// that does not answer the request.
void takeKeyboardFocus(QWidget &window, quint32 serverTime);

// Whether the window has the keyboard focus, as the X server has it.
bool hasKeyboardFocus(QWidget &window);

// Whether the window manager stacks the window with the focus above this one. Where a
// full-screen window has the focus, some keep it above every other but the one with the focus.
bool isBeneathTheActiveWindow(QWidget &window);

} // namespace ticora
