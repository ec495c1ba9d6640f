// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x11_alert_layer.h"

#include "platform/desktop/x11_connection.h"

#include <QWidget>

#include <array>
#include <cstring>

namespace ticora {

namespace {

#if QT_CONFIG(xcb)
// A window's one-window property, or XCB_WINDOW_NONE.
xcb_window_t windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, false, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

// Whether the window manager calls itself that, as EWMH window managers say on their check
// window.
bool windowManagerIs(xcb_connection_t *connection, const char *name)
{
    const xcb_atom_t check = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t wmName = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    const xcb_window_t manager = windowProperty(connection, rootWindow(connection), check);
    if (manager == XCB_WINDOW_NONE)
        return false;
    const auto length = uint32_t(std::strlen(name));
    const XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, false, manager, wmName, utf8, 0, length + 1),
            nullptr),
        &std::free);
    return reply && reply->format == 8
           && uint32_t(xcb_get_property_value_length(reply.get())) == length
           && std::memcmp(xcb_get_property_value(reply.get()), name, length) == 0;
}
#endif

} // namespace

void stackAboveFullScreenWindows(QWidget &window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = qtX11Connection();
    if (!connection || !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return;
    // Asked once, ahead of the first alert: the window manager stays for the session.
    static const bool kwin = windowManagerIs(connection, "KWin");
    if (!kwin)
        return;
    const auto id = xcb_window_t(window.winId());
    const std::array<xcb_atom_t, 2> types{
        internAtom(connection, "_KDE_NET_WM_WINDOW_TYPE_CRITICAL_NOTIFICATION"),
        internAtom(connection, "_NET_WM_WINDOW_TYPE_DIALOG")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        internAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                        uint32_t(types.size()), types.data());
    if (window.isVisible()) {
        // KWin reads a shown window's new type but keeps it in the layer it last worked out,
        // which it works out again when the window is kept above anew. A critical
        // notification's layer is above that of kept-above windows, so it never goes beneath
        // on the way.
        const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
        const xcb_atom_t above = internAtom(connection, "_NET_WM_STATE_ABOVE");
        constexpr uint32_t remove = 0;
        constexpr uint32_t add = 1;
        constexpr uint32_t fromApplication = 1;
        for (const uint32_t action : {remove, add})
            askWindowManager(connection, id, state, {action, above, 0, fromApplication});
    }
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

} // namespace ticora
