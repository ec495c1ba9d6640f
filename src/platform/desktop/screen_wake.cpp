// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "screen_wake.h"

#include "platform/desktop/x11_connection.h"

#include <QDBusConnection>
#include <QDBusMessage>

#if QT_CONFIG(xcb)
#include <xcb/dpms.h>
#endif

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

#if QT_CONFIG(xcb)
void wakeX11(xcb_connection_t *connection)
{
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
    const xcb_query_extension_reply_t *dpms = xcb_get_extension_data(connection, &xcb_dpms_id);
    if (dpms && dpms->present) {
        const XReply<xcb_dpms_info_reply_t> info(
            xcb_dpms_info_reply(connection, xcb_dpms_info(connection), nullptr), &std::free);
        if (info && info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON)
            xcb_dpms_force_level(connection, XCB_DPMS_DPMS_MODE_ON);
    }
    xcb_flush(connection);
}
#endif

// The screen saver services of the desktops, by their name and object on the session bus.
struct ScreenSaverService {
    const char16_t *name;
    const char16_t *path;
};
constexpr ScreenSaverService screenSavers[] = {
    {u"org.freedesktop.ScreenSaver", u"/org/freedesktop/ScreenSaver"}, // KDE, Xfce, LXQt
    {u"org.gnome.ScreenSaver", u"/org/gnome/ScreenSaver"},
    {u"org.xfce.ScreenSaver", u"/org/xfce/ScreenSaver"},
};

void tellScreenSavers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    for (const ScreenSaverService &service : screenSavers) {
        const QString name = QString::fromUtf16(service.name);
        QDBusMessage activity = QDBusMessage::createMethodCall(
            name, QString::fromUtf16(service.path), name, u"SimulateUserActivity"_s);
        // Sent and forgotten: a screen saver that hangs holds nothing up, and one that is not
        // running is not started for it.
        activity.setAutoStartService(false);
        bus.send(activity);
    }
}

} // namespace

void wakeTheScreen()
{
#if QT_CONFIG(xcb)
    if (xcb_connection_t *connection = qtX11Connection())
        wakeX11(connection);
#endif
    tellScreenSavers();
}

} // namespace ticora
