// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/services.h"

namespace ticora {

class Platform;

// A minimised window goes to the tray.
void onWindowSizeChanged(Platform &platform);
// A left click on the tray icon brings the window back, or puts it away.
void onTrayEvent(Platform &platform, TrayOperation operation);

} // namespace ticora
