// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"

#include "platform/platform.h"
#include "ui/builder.h"

#include <QApplication>

namespace ticora {

int runTicora(Services services)
{
    Platform platform(std::move(services));
    buildMainWindow(platform);
    platform.showWindow();
    return QApplication::exec();
}

} // namespace ticora
