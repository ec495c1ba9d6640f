// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "application.h"

#include "platform/desktop/single_instance.h"
#include "platform/platform.h"
#include "ui/builder.h"

#include <QApplication>

namespace ticora {

int runTicora(Services services, SingleInstance *instance)
{
    // Platform lives on this frame, so it and its window last only while the event loop below
    // runs.
    Platform platform(std::move(services));
    buildMainWindow(platform);
    // Without an instance, nothing asks for the window to come forward.
    if (instance)
        QObject::connect(instance, &SingleInstance::activationRequested, &platform,
                         &Platform::bringWindowToFront);
    platform.showWindow();
    return QApplication::exec();
}

} // namespace ticora
