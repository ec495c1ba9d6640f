// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x11_connection.h"

#if QT_CONFIG(xcb)
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ticora {

// The platform name is checked as well as the interface, so a non-X platform that offers the
// interface still gets null.
xcb_connection_t *qtX11Connection()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && QGuiApplication::platformName() == u"xcb" ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // A round trip to the server, which makes the atom if it does not exist yet. A null reply
    // gives XCB_ATOM_NONE.
    const XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, uint16_t(strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    // Read from the connection's setup data, with no round trip.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

void askWindowManager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type,
                      std::initializer_list<uint32_t> data)
{
    // Zero-initialised, so words not given stay 0. data may hold at most five values, the size of
    // data32.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = type;
    std::copy(data.begin(), data.end(), std::begin(request.data.data32));
    // Sent to the root with both substructure masks, as EWMH window managers expect.
    // request.window names the window the request is about.
    xcb_send_event(connection, false, rootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(connection);
}

} // namespace ticora
#endif
