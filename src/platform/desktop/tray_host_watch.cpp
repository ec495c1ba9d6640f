// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tray_host_watch.h"

#include "platform/desktop/x11_connection.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

const QString notifierWatcher = u"org.kde.StatusNotifierWatcher"_s;
const QString notifierWatcherPath = u"/StatusNotifierWatcher"_s;
// Long enough for a busy panel, short enough that a hung one is not asked for ever.
constexpr int answerWithinMs = 5000;

// Whether the error says the watcher is not there, rather than slow to answer.
bool gone(const QDBusError &error)
{
    return error.type() != QDBusError::NoReply && error.type() != QDBusError::Timeout
           && error.type() != QDBusError::TimedOut;
}

#if QT_CONFIG(xcb)
bool xembedTrayOwned()
{
    xcb_connection_t *connection = qtX11Connection();
    if (!connection)
        return false;
    static const xcb_atom_t selection = internAtom(connection, "_NET_SYSTEM_TRAY_S0");
    const XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}
#else
bool xembedTrayOwned()
{
    return false;
}
#endif

} // namespace

TrayHostWatch::TrayHostWatch(QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::sessionBus())
{
    if (!m_bus.isConnected())
        return;
    m_watcher.setConnection(m_bus);
    m_watcher.addWatchedService(notifierWatcher);
    // The host may restart, or another desktop's take its place.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostWatch::askAgain);
    for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(notifierWatcher, notifierWatcherPath, notifierWatcher,
                      QString::fromLatin1(signal), this, SLOT(askAgain()));
    askAgain();
}

bool TrayHostWatch::available() const
{
    return m_notifierHost || xembedTrayOwned();
}

void TrayHostWatch::askAgain()
{
    askWhetherAHostIsRegistered();
    askWhoOwnsTheWatcher();
}

void TrayHostWatch::askWhetherAHostIsRegistered()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        notifierWatcher, notifierWatcherPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << notifierWatcher << u"IsStatusNotifierHostRegistered"_s;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get, answerWithinMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isValid())
            m_notifierHost = reply.value().variant().toBool();
        else if (gone(reply.error()))
            m_notifierHost = false;
        call->deleteLater();
    });
}

void TrayHostWatch::askWhoOwnsTheWatcher()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
        u"GetConnectionUnixProcessID"_s);
    ask << notifierWatcher;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, answerWithinMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<uint> reply = *call;
        QString name;
        if (reply.isValid()) {
            QFile comm(u"/proc/%1/comm"_s.arg(reply.value()));
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromUtf8(comm.readAll()).trimmed();
        }
        Q_EMIT notifierOwnerChanged(name);
        call->deleteLater();
    });
}

} // namespace ticora
