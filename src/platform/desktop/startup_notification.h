// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

class QWidget;

namespace ticora {

// The end of a launcher's startup sequence on X (freedesktop.org's startup notification): a
// launcher shows a busy cursor until the program it started says it is done. The program does
// so itself for the window it shows at start-up; a later start, which shows none, leaves the
// sequence to the window already there.

// Marks the window as the one the sequence brought forward (_NET_STARTUP_ID), for the window
// manager to weigh its coming forward by the time of the launch.
void adoptStartupId(QWidget &window, const QByteArray &id);

// Tells the launcher and the window manager that the sequence is over.
void endStartupSequence(const QByteArray &id);

// The protocol's message that ends it: remove: ID=…, the id quoted where it must be.
QByteArray startupRemoveMessage(const QByteArray &id);

} // namespace ticora
