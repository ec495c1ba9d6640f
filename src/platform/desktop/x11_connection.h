// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace ticora {

// A reply from the X server, freed as the C library allocated it.
template <typename Reply> using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Qt's own X connection, or none where the program is not on X. Other platforms may offer the
// interface too, with no X connection behind it.
xcb_connection_t *qtX11Connection();

// The atom of that name, made if need be; XCB_ATOM_NONE if the server would not.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);

// The root window of the connection's first screen.
xcb_window_t rootWindow(xcb_connection_t *connection);

// A request about one of the program's windows to the window manager: a client message to the
// root window, as EWMH window managers take them.
void askWindowManager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type,
                      std::initializer_list<uint32_t> data);

} // namespace ticora
#endif
