// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_services.h"

#include "platform/alert/keyboard_handover.h"
#include "platform/alert/message_box.h"
#include "platform/desktop/browser.h"
#include "platform/desktop/file_dialog.h"
#include "platform/desktop/idle_clock.h"
#include "platform/desktop/screen_wake.h"
#include "platform/desktop/system_tray.h"
#include "platform/music/player_process.h"
#include "platform/time/system_clock.h"

namespace ticora {

Services desktopServices()
{
    // One clock, held shared, serves both the bundle and the message box, so the box times itself
    // by the same clock as the rest of the program.
    auto clock = std::make_shared<SystemClock>();
    // Given in the order Services takes them; the message box also gets an idle clock built with
    // KeyboardHandover::pauseMs, and wakeTheScreen.
    return {clock,
            desktopMessageBox(clock, desktopIdleClock(KeyboardHandover::pauseMs), wakeTheScreen),
            desktopFileDialog(),
            std::make_unique<PlayerProcess>(PlayerProcess::playerExecutable()),
            desktopBrowser(),
            systemTray()};
}

} // namespace ticora
