// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/launch.h"

#include <QDBusConnection>
#include <QObject>

namespace ticora {

// One Ticora per session, by the desktop's convention: the first to start owns the program's
// name on the session bus, and a later start asks it to bring its window to the front, then
// ends. The first answers freedesktop.org's org.freedesktop.Application on its object, as
// launchers and shells expect of a program that owns its name (GtkApplication's and KDE's
// convention), and the program's own Activate of old; a later start passes on what its
// launcher gave it (Launch), so that the first can end the launch's feedback. Without a
// session bus, or one that does not answer in time, every start is a program of its own, as
// it was.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.orvelle.ticora")
public:
    static constexpr auto busName = "io.github.orvelle.ticora";
    static constexpr auto objectPath = "/io/github/orvelle/ticora";
    // How long the bus, or the running program, may take to answer at start-up: nothing else
    // is going on yet, but a bus that never answers must not keep the program from starting.
    static constexpr int answerWithinMs = 3000;

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus());

    // Asks for the name. True if this is the only Ticora now (or the question could not be
    // put): it goes on to start. False once another one that owns the name has been asked to
    // come forward, with this start's launch, and has answered: this one has nothing more to
    // do.
    bool claim(const Launch &launch = {});

public Q_SLOTS:
    // Called by a later start of an earlier version, over the bus.
    Q_SCRIPTABLE void Activate();

Q_SIGNALS:
    void activationRequested(const ticora::Launch &launch);

private:
    enum class Answer { owner, taken, none };
    Answer requestName();
    bool activateOwner(const Launch &launch);

    QDBusConnection m_bus;
};

} // namespace ticora
