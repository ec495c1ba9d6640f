// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/services.h"

#include <QSystemTrayIcon>

#include <memory>

namespace ticora {

// The icon in the desktop's notification area, with a menu only where the host opens one on a
// left click (TrayClicks).
std::unique_ptr<TrayIcon> systemTray();

// The operation type a tray notification reports.
TrayOperation trayOperation(QSystemTrayIcon::ActivationReason reason);

} // namespace ticora
