// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDateTime>
#include <QString>

namespace ticora {

class Platform;

// Runs once the window and all its controls exist: tray icon, look, clock line, and the
// time boxes pre-filled with the time of start-up.
void onWindowCreated(Platform &platform);

// Every second for the program's whole life: refreshes the clock line.
void onClockTick(Platform &platform);

// The date and time to the second, in the standard form the clock line shows.
QString dateTimeText(const QDateTime &dateTime);

} // namespace ticora
