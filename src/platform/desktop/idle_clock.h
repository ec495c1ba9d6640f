// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace ticora {

// How long the user's keyboard and pointer have been still, by the desktop's own count.
class IdleClock {
public:
    using Answer = std::function<void(std::optional<qint64> idleMs)>;

    virtual ~IdleClock() = default;
    // Calls answer() with the milliseconds, or with nothing where the desktop keeps no such
    // count or did not answer in time. The answer may come at once or later from the event
    // loop; it does not come once context is gone.
    virtual void read(QObject *context, Answer answer) = 0;
};

// The X server's count where the session is X11; GNOME's idle monitor on the session bus where
// it is Wayland, whose X server sees only the input of X programs. Elsewhere, none.
std::unique_ptr<IdleClock> desktopIdleClock();

} // namespace ticora
