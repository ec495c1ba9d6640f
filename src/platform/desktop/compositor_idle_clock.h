// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/desktop/idle_clock.h"

#include <QString>

namespace ticora {

// The Wayland compositor's own word on whether the user has been still for pauseMs, where it
// offers ext-idle-notify (KWin, sway and the other wlroots compositors): the only count there
// is of keys typed into native Wayland programs, which the X server never sees. Read on a
// Wayland connection of the program's own, beside the toolkit's X11 one, as its events come:
// the compositor is never waited for. display names the compositor's socket as WAYLAND_DISPLAY
// does; empty, the session's own.
//
// The compositor tells only when a pause of pauseMs begins and ends, counted from when it was
// asked to watch: it is asked at the first reading, and let go a few seconds after the last,
// so that an idle program costs it nothing. Until it has said the user paused, the user counts
// as busy. Where the compositor cannot count apart from idle inhibitors, pauses may go unseen.
std::unique_ptr<IdleClock> compositorIdleClock(qint64 pauseMs, const QString &display = {});

} // namespace ticora
