// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/application.h"
#include "platform/desktop/single_instance.h"
#include "platform/desktop/startup_environment.h"
#include "platform/desktop_services.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (const auto missing = ticora::missingDisplay()) {
        std::fprintf(stderr, "ticora: %s\n", qUtf8Printable(*missing));
        return 1;
    }
    ticora::prepareDesktopEnvironment();
    // Read before Qt takes the startup id for its own window: a second start shows none, and
    // hands it on to the first.
    const ticora::Launch launch = ticora::Launch::takeFromEnvironment();
    QApplication app(argc, argv);
    ticora::prepareApplication();
    // A second start brings the first one forward, and is done.
    ticora::SingleInstance instance;
    if (!instance.claim(launch))
        return 0;
    return ticora::runTicora(ticora::desktopServices(), &instance);
}
