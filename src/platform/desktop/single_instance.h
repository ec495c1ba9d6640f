// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QObject>

namespace ticora {

// One Ticora per session, by the desktop's convention: the first to start owns the program's
// name on the session bus, and a later start asks it to bring its window to the front, then
// ends. Without a session bus, or one that does not answer in time, every start is a program
// of its own, as it was.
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
    // come forward, and has answered: this one has nothing more to do.
    bool claim();

public Q_SLOTS:
    // Called by a later start, over the bus.
    Q_SCRIPTABLE void Activate();

Q_SIGNALS:
    void activationRequested();

private:
    enum class Answer { owner, taken, none };
    Answer requestName();
    bool activateOwner();

    QDBusConnection m_bus;
};

} // namespace ticora
