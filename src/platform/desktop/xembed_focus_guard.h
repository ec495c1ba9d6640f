// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

namespace ticora {

// Keeps the keyboard in the program's own windows when an XEmbed tray hands its focus on to the
// icon it embeds (stalonetray does): Qt takes XEMBED_FOCUS_IN for the keyboard's coming to the
// icon's window, and every key typed into the main window after it would go to the icon, which
// has no use for one. The program embeds nothing, so every XEmbed message it gets is about its
// tray icon.
class XEmbedFocusGuard final : public QAbstractNativeEventFilter {
public:
    // xembed: the _XEMBED atom of the connection whose events come through the filter.
    explicit XEmbedFocusGuard(xcb_atom_t xembed);

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

private:
    xcb_atom_t m_xembed;
};

} // namespace ticora
#endif
