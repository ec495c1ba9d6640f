// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tray_host_watch.h"

#include "platform/desktop/x11_connection.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <QAbstractNativeEventFilter>
#endif

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

// The same string serves as the bus name, the interface of the signals and the interface argument
// of the property Get.
const QString notifierWatcher = u"org.kde.StatusNotifierWatcher"_s;
const QString notifierWatcherPath = u"/StatusNotifierWatcher"_s;
// Long enough for a busy panel, short enough that a hung one is not asked for ever.
constexpr int answerWithinMs = 5000;

// Whether the error says the watcher is not there, rather than slow to answer.
bool gone(const QDBusError &error)
{
    // ServiceUnknown, for example, counts as gone and clears the host. A timeout keeps whatever
    // was last learnt.
    return error.type() != QDBusError::NoReply && error.type() != QDBusError::Timeout
           && error.type() != QDBusError::TimedOut;
}

} // namespace

#if QT_CONFIG(xcb)
// The owner of the XEmbed tray selection, followed through the X server's events rather than
// asked for each time: a tray that starts tells the root window (MANAGER), and its window's
// end comes as that window's DestroyNotify. Asked once, at start-up.
class XEmbedTrayOwner final : public QAbstractNativeEventFilter {
public:
    // Without Qt's X connection the atoms and owner stay none, so owned() is false and no filter
    // is installed.
    XEmbedTrayOwner()
        : m_connection(qtX11Connection())
    {
        if (!m_connection)
            return;
        m_selection = internAtom(m_connection, "_NET_SYSTEM_TRAY_S0");
        m_manager = internAtom(m_connection, "MANAGER");
        // MANAGER comes to the root window's structure listeners; what Qt listens for there
        // is kept.
        const xcb_window_t root = rootWindow(m_connection);
        // This client's current mask on the root, so Qt's own events there keep coming. If it
        // cannot be read, only StructureNotify is asked for.
        const XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection,
                                            xcb_get_window_attributes(m_connection, root), nullptr),
            &std::free);
        const uint32_t mask
            = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // The root is listened on before the owner is asked, so a tray that starts after that
        // question still announces itself.
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        qGuiApp->installNativeEventFilter(this);
        const XReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(
                m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr),
            &std::free);
        if (owner)
            follow(owner->owner);
    }

    ~XEmbedTrayOwner() override
    {
        if (m_connection)
            qGuiApp->removeNativeEventFilter(this);
    }

    bool owned() const { return m_owner != XCB_NONE; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // Masking off 0x80 lets events sent by another client, as MANAGER is, match too.
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto *announcement = reinterpret_cast<const xcb_client_message_event_t *>(event);
            // MANAGER carries the selection atom in the second word and the new owner's window in
            // the third.
            if (announcement->type == m_manager && announcement->format == 32
                && announcement->data.data32[1] == m_selection)
                follow(announcement->data.data32[2]);
            break;
        }
        case XCB_DESTROY_NOTIFY:
            // Only the followed window's end clears the owner.
            if (reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == m_owner)
                m_owner = XCB_NONE;
            break;
        default:
            break;
        }
        // Always false, so Qt still handles every event it sees here.
        return false;
    }

private:
    // Sets the owner first, so none clears it. A real window gets StructureNotify selected so its
    // DestroyNotify arrives.
    void follow(xcb_window_t owner)
    {
        m_owner = owner;
        if (owner == XCB_NONE)
            return;
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, owner, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    xcb_window_t m_owner = XCB_NONE;
};
#else
// Without X support no XEmbed tray is ever counted.
class XEmbedTrayOwner {
public:
    bool owned() const { return false; }
};
#endif

// The XEmbed watch is made before the bus check, so it works even with no session bus.
// m_notifierHost then stays false.
TrayHostWatch::TrayHostWatch(QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::sessionBus())
    , m_xembedTray(std::make_unique<XEmbedTrayOwner>())
{
    if (!m_bus.isConnected())
        return;
    m_watcher.setConnection(m_bus);
    m_watcher.addWatchedService(notifierWatcher);
    // The host may restart, or another desktop's take its place.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostWatch::askAgain);
    // Either signal makes both questions be asked again.
    for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(notifierWatcher, notifierWatcherPath, notifierWatcher,
                      QString::fromLatin1(signal), this, SLOT(askAgain()));
    // Until the first answer arrives, only an XEmbed tray makes available() true.
    askAgain();
}

TrayHostWatch::~TrayHostWatch() = default;

bool TrayHostWatch::available() const
{
    return m_notifierHost || m_xembedTray->owned();
}

// The two questions run side by side, and each answer updates its own state when it comes.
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
    // Parented to this, so if the watch goes first the pending call goes with it and the lambda
    // never runs.
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(get, answerWithinMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A valid reply's variant is read with toBool(). Any other error than a slow one clears
        // the host.
        if (reply.isValid())
            m_notifierHost = reply.value().variant().toBool();
        else if (gone(reply.error()))
            m_notifierHost = false;
        call->deleteLater();
    });
}

void TrayHostWatch::askWhoOwnsTheWatcher()
{
    // Asks the bus daemon for the process id of the connection that owns the watcher's name.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
        u"GetConnectionUnixProcessID"_s);
    ask << notifierWatcher;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, answerWithinMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<uint> reply = *call;
        QString name;
        // Linux keeps the process name in /proc/<pid>/comm with a trailing newline, trimmed here.
        // For example, gnome-shell\n becomes gnome-shell.
        if (reply.isValid()) {
            QFile comm(u"/proc/%1/comm"_s.arg(reply.value()));
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromUtf8(comm.readAll()).trimmed();
        }
        // Emitted on each answer, even when unchanged. A failed or timed-out question emits an
        // empty name.
        Q_EMIT notifierOwnerChanged(name);
        call->deleteLater();
    });
}

} // namespace ticora
