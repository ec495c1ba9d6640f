// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariantMap>

#include <optional>

namespace ticora {

// What the launcher (a menu, a dock, a runner) handed a start of the program to end its
// launch feedback with: the startup notification id (DESKTOP_STARTUP_ID) and the Wayland
// activation token (XDG_ACTIVATION_TOKEN). A second start passes them on to the first in the
// platform data of org.freedesktop.Application's Activate.
class Launch {
public:
    static constexpr auto startupIdKey = "desktop-startup-id";
    static constexpr auto activationTokenKey = "activation-token";

    Launch() = default;
    Launch(QByteArray startupId, QByteArray activationToken);

    // This start's, read before Qt takes the startup id out of the environment for the
    // window it shows first (it ends the sequence once the window maps). The activation token,
    // which Qt leaves, is taken out too, so that nothing the program starts later (a browser)
    // ends the feedback of a launch that was not its own.
    static Launch takeFromEnvironment();
    static Launch fromPlatformData(const QVariantMap &platformData);
    QVariantMap platformData() const;

    // The id the startup sequence goes by on X: the startup id, else the activation token,
    // which launchers that set both set alike. Empty when the launcher gave none.
    QByteArray sequenceId() const;
    // The X server time of the user's action that launched the program, where the id carries
    // it (…_TIME<time>), for the window manager to weigh the window's coming forward against
    // the user's later work.
    std::optional<quint32> userTime() const;

    bool operator==(const Launch &) const = default;

private:
    QByteArray m_startupId;
    QByteArray m_activationToken;
};

} // namespace ticora

Q_DECLARE_METATYPE(ticora::Launch)
