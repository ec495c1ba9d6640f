// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

namespace ticora {

// Why no window can be opened (no X11 or Wayland display to talk to), or nothing if one can.
std::optional<QString> missingDisplay();

// Before the application object exists: X11 under Wayland, where a native Wayland window cannot
// tell that it was minimised and so could never reach the tray.
void prepareDesktopEnvironment();

// After it exists: the program's identity on the desktop, and its lifetime.
void prepareApplication();

} // namespace ticora
