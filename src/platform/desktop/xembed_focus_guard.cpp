// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "xembed_focus_guard.h"

#include <QByteArray>

#if QT_CONFIG(xcb)
namespace ticora {

namespace {

// The XEmbed protocol's message for "the embedder's focus has come to you".
constexpr uint32_t xembedFocusIn = 4;

} // namespace

XEmbedFocusGuard::XEmbedFocusGuard(xcb_atom_t xembed)
    : m_xembed(xembed)
{}

bool XEmbedFocusGuard::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (type != "xcb_generic_event_t" || m_xembed == XCB_ATOM_NONE)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
    return client->type == m_xembed && client->format == 32
           && client->data.data32[1] == xembedFocusIn;
}

} // namespace ticora
#endif
