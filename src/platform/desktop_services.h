// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/services.h"

namespace ticora {

// The real desktop: local clock, Qt dialogs, a player process, the default browser, the system
// tray.
Services desktopServices();

} // namespace ticora
