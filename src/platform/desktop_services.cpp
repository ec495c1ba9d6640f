// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_services.h"

#include "browser.h"
#include "file_dialog.h"
#include "idle_clock.h"
#include "message_box.h"
#include "player_process.h"
#include "system_clock.h"
#include "system_tray.h"

namespace ticora {

Services desktopServices()
{
    auto clock = std::make_shared<SystemClock>();
    return {clock,
            desktopMessageBox(clock, desktopIdleClock()),
            desktopFileDialog(),
            std::make_unique<PlayerProcess>(PlayerProcess::playerExecutable()),
            desktopBrowser(),
            systemTray()};
}

} // namespace ticora
