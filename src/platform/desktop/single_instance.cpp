// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "single_instance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

const QString freedesktopApplication = u"org.freedesktop.Application"_s;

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

// org.freedesktop.Application on the program's object. The program opens no files and has
// no actions: those requests are refused as the convention allows, and only Activate comes
// through.
class FreedesktopApplication final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    FreedesktopApplication(SingleInstance *instance, QDBusConnection bus)
        : QDBusAbstractAdaptor(instance)
        , m_instance(instance)
        , m_bus(std::move(bus))
    {}

public Q_SLOTS:
    void Activate(const QVariantMap &platformData)
    {
        Q_EMIT m_instance->activationRequested(Launch::fromPlatformData(platformData));
    }

    void Open(const QStringList &, const QVariantMap &, const QDBusMessage &call)
    {
        refuse(call, QDBusError::NotSupported, u"Ticora opens no files"_s);
    }

    void ActivateAction(const QString &name, const QVariantList &, const QVariantMap &,
                        const QDBusMessage &call)
    {
        refuse(call, QDBusError::InvalidArgs, u"Ticora has no action named %1"_s.arg(name));
    }

private:
    void refuse(const QDBusMessage &call, QDBusError::ErrorType error, const QString &why)
    {
        call.setDelayedReply(true);
        m_bus.send(call.createErrorReply(error, why));
    }

    SingleInstance *m_instance;
    QDBusConnection m_bus;
};

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    new FreedesktopApplication(this, m_bus);
}

bool SingleInstance::claim(const Launch &launch)
{
    if (!m_bus.isConnected())
        return true;
    // Ready to answer before the name is asked for: a start that comes in between, or after a
    // reply that was lost, finds someone to ask.
    m_bus.registerObject(QString::fromLatin1(objectPath), this,
                         QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors);
    switch (requestName()) {
    case Answer::owner:
        return true;
    case Answer::taken:
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
        if (activateOwner(launch))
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
    Q_EMIT activationRequested(Launch());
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

bool SingleInstance::activateOwner(const Launch &launch)
{
    QDBusMessage activate = QDBusMessage::createMethodCall(QString::fromLatin1(busName),
                                                           QString::fromLatin1(objectPath),
                                                           freedesktopApplication, u"Activate"_s);
    activate << launch.platformData();
    const QDBusMessage answer = answerTo(m_bus.asyncCall(activate, answerWithinMs));
    if (answer.type() == QDBusMessage::ReplyMessage)
        return true;
    // A Ticora of an earlier version answers only its own Activate, which takes nothing.
    const QString error = answer.errorName();
    if (error != "org.freedesktop.DBus.Error.UnknownMethod"_L1
        && error != "org.freedesktop.DBus.Error.UnknownInterface"_L1)
        return false;
    const QDBusMessage activateOfOld = QDBusMessage::createMethodCall(
        QString::fromLatin1(busName), QString::fromLatin1(objectPath), QString::fromLatin1(busName),
        u"Activate"_s);
    return answerTo(m_bus.asyncCall(activateOfOld, answerWithinMs)).type()
           == QDBusMessage::ReplyMessage;
}

} // namespace ticora

#include "single_instance.moc"
