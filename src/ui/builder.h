// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace ticora {

class Platform;

// Turns the window definition into controls and binds every event to its handler.
void buildMainWindow(Platform &platform);

} // namespace ticora
