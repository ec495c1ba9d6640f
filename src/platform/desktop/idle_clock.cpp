// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "idle_clock.h"

#include "platform/desktop/compositor_idle_clock.h"
#include "platform/desktop/fallback_idle_clock.h"
#include "platform/desktop/x11_connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#if QT_CONFIG(xcb)
#include <xcb/screensaver.h>
#endif

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

class NoIdleClock final : public IdleClock {
public:
    void read(QObject *, Answer answer) override { answer(IdleReading::noClock()); }
};

#if QT_CONFIG(xcb)
// The X server answers as it draws: a program that could not wait for it could show nothing.
class X11IdleClock final : public IdleClock {
public:
    explicit X11IdleClock(xcb_connection_t *connection)
        : m_connection(connection)
        , m_root(rootWindow(connection))
    {}

    void read(QObject *, Answer answer) override
    {
        const XReply<xcb_screensaver_query_info_reply_t> info(
            xcb_screensaver_query_info_reply(
                m_connection, xcb_screensaver_query_info(m_connection, m_root), nullptr),
            &std::free);
        answer(info ? IdleReading::still(info->ms_since_user_input) : IdleReading::unsure());
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};
#endif

// Asked without waiting: GNOME Shell may be busy or hung, and the box must not wait for it.
class MutterIdleClock final : public IdleClock {
public:
    static constexpr int answerWithinMs = 500;

    void read(QObject *context, Answer answer) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            answer(IdleReading::noClock());
            return;
        }
        QDBusMessage ask = QDBusMessage::createMethodCall(
            u"org.gnome.Mutter.IdleMonitor"_s, u"/org/gnome/Mutter/IdleMonitor/Core"_s,
            u"org.gnome.Mutter.IdleMonitor"_s, u"GetIdletime"_s);
        ask.setAutoStartService(false);
        auto *call = new QDBusPendingCallWatcher(bus.asyncCall(ask, answerWithinMs), context);
        QObject::connect(call, &QDBusPendingCallWatcher::finished, context,
                         [answer = std::move(answer)](QDBusPendingCallWatcher *call) {
                             call->deleteLater();
                             const QDBusPendingReply<quint64> idle = *call;
                             answer(idle.isValid() ? IdleReading::still(qint64(idle.value()))
                                                   : readingOf(idle.error()));
                         });
    }

private:
    // A shell that is slow or busy says nothing of the user, who may be typing; only a session
    // without the idle monitor has no count.
    static IdleReading readingOf(const QDBusError &error)
    {
        if (error.name() == "org.freedesktop.DBus.Error.NameHasNoOwner"_L1)
            return IdleReading::noClock();
        switch (error.type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::UnknownObject:
        case QDBusError::UnknownInterface:
        case QDBusError::UnknownMethod:
            return IdleReading::noClock();
        default:
            return IdleReading::unsure();
        }
    }
};

} // namespace

std::unique_ptr<IdleClock> desktopIdleClock(qint64 pauseMs)
{
    // GNOME's monitor first: it counts the input that an idle inhibitor hides from the
    // compositor's word.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return std::make_unique<FallbackIdleClock>(std::make_unique<MutterIdleClock>(), [pauseMs] {
            return compositorIdleClock(pauseMs);
        });
#if QT_CONFIG(xcb)
    if (xcb_connection_t *connection = qtX11Connection()) {
        const xcb_query_extension_reply_t *saver
            = xcb_get_extension_data(connection, &xcb_screensaver_id);
        if (saver && saver->present)
            return std::make_unique<X11IdleClock>(connection);
    }
#endif
    return std::make_unique<NoIdleClock>();
}

} // namespace ticora
