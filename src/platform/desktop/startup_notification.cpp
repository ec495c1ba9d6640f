// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "startup_notification.h"

#include "platform/desktop/x11_connection.h"

#include <QWidget>

#include <algorithm>
#include <cstring>

namespace ticora {

// Builds the text that ends a startup sequence: an id such as abc gives remove: ID=abc, while a
// b"c gives remove: ID="a b\"c". A space only forces the quotes and is not escaped.
QByteArray startupRemoveMessage(const QByteArray &id)
{
    // A value with a space, a quote or a backslash is quoted, those two escaped.
    const bool plain = std::none_of(id.begin(), id.end(),
                                    [](char c) { return c == ' ' || c == '"' || c == '\\'; });
    if (plain)
        return "remove: ID=" + id;
    // Only a double quote or a backslash is escaped, each with a backslash written in front of it.
    QByteArray quoted = "remove: ID=\"";
    for (char c : id) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// winId() gives the widget a native window if it has none yet, so the property always lands on a
// real X window. Off X this does nothing.
void adoptStartupId(QWidget &window, const QByteArray &id)
{
#if QT_CONFIG(xcb)
    if (xcb_connection_t *connection = qtX11Connection()) {
        // The atoms are interned once, on the first call, against the connection of that time.
        static const xcb_atom_t startupId = internAtom(connection, "_NET_STARTUP_ID");
        static const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
        // The property is replaced in 8-bit format with exactly id.size() bytes and no closing
        // NUL.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                            startupId, utf8, 8, uint32_t(id.size()), id.constData());
        xcb_flush(connection);
    }
#else
    Q_UNUSED(window);
    Q_UNUSED(id);
#endif
}

// Does nothing when the program is not on X.
void endStartupSequence(const QByteArray &id)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *connection = qtX11Connection();
    if (!connection)
        return;
    static const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    static const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    const xcb_window_t root = rootWindow(connection);
    // Sent to the root window in pieces of 20 bytes, the last with the closing NUL.
    const QByteArray message = startupRemoveMessage(id) + '\0';
    // A 45-byte message with its NUL goes out as pieces at 0, 20 and 40. The first is
    // _NET_STARTUP_INFO_BEGIN and the others are _NET_STARTUP_INFO; the last carries 5 bytes.
    constexpr qsizetype piece = 20;
    for (qsizetype sent = 0; sent < message.size(); sent += piece) {
        // Zero-initialised, so a short last piece ends in zero bytes.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + sent,
                    size_t(std::min(piece, message.size() - sent)));
        xcb_send_event(connection, false, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
#else
    Q_UNUSED(id);
#endif
}

} // namespace ticora
