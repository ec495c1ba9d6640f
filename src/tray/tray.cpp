// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tray.h"

#include "platform/platform.h"

namespace ticora {

void onWindowSizeChanged(Platform &platform)
{
    // Without a notification area nothing could bring a hidden window back, so there it
    // stays minimised on the taskbar instead.
    if (platform.windowState() == WindowState::Minimised && platform.isTrayAvailable())
        platform.setWindowVisible(false);
}

void onTrayEvent(Platform &platform, TrayOperation operation)
{
    if (operation != TrayOperation::LeftClick)
        return;
    // A window minimised while there was no notification area waits on the taskbar; once an
    // icon can be clicked, that window counts as put away and the click brings it back.
    if (!platform.isWindowVisible() || platform.windowState() == WindowState::Minimised) {
        platform.setWindowVisible(true);
        platform.setWindowState(WindowState::Normal);
    } else {
        // Minimising is enough: the size-changed event then hides the window.
        platform.setWindowVisible(true);
        platform.setWindowState(WindowState::Minimised);
    }
}

} // namespace ticora
