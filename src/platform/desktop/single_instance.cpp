// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "single_instance.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

// The bus's answers to RequestName.
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;
constexpr uint doNotQueue = 4;

// Waits in the event loop, not on the bus, for the call's answer, or until it times out.
QDBusMessage answerTo(const QDBusPendingCall &call)
{
    QDBusPendingCallWatcher watcher(call);
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return watcher.reply();
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus)
    : m_bus(std::move(bus))
{}

bool SingleInstance::claim()
{
    if (!m_bus.isConnected())
        return true;
    // Ready to answer before the name is asked for: a start that comes in between, or after a
    // reply that was lost, finds someone to ask.
    m_bus.registerObject(QString::fromLatin1(objectPath), this,
                         QDBusConnection::ExportScriptableSlots);
    switch (requestName()) {
    case Answer::owner:
        return true;
    case Answer::taken:
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
        if (activateOwner())
            return false;
        qWarning("ticora: another Ticora owns %s but did not answer; starting all the same",
                 busName);
        return true;
    case Answer::none:
        break;
    }
    return true;
}

void SingleInstance::Activate()
{
    Q_EMIT activationRequested();
}

SingleInstance::Answer SingleInstance::requestName()
{
    QDBusMessage request
        = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                         u"org.freedesktop.DBus"_s, u"RequestName"_s);
    request << QString::fromLatin1(busName) << doNotQueue;
    const QDBusMessage reply = answerTo(m_bus.asyncCall(request, answerWithinMs));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qWarning("ticora: the session bus did not answer for %s: %s", busName,
                 qUtf8Printable(reply.errorMessage()));
        return Answer::none;
    }
    const uint answer = reply.arguments().constFirst().toUInt();
    return answer == primaryOwner || answer == alreadyOwner ? Answer::owner : Answer::taken;
}

bool SingleInstance::activateOwner()
{
    const QDBusMessage activate = QDBusMessage::createMethodCall(
        QString::fromLatin1(busName), QString::fromLatin1(objectPath), QString::fromLatin1(busName),
        u"Activate"_s);
    return answerTo(m_bus.asyncCall(activate, answerWithinMs)).type() == QDBusMessage::ReplyMessage;
}

} // namespace ticora
