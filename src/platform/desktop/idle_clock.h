// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

namespace ticora {

// One reading of how long the user's keyboard and pointer have been still.
struct IdleReading {
    enum class Kind {
        Still,   // still for stillMs
        Unsure,  // the desktop keeps a count but gave none this time (no answer in time, an
                 // error): the user may well be typing
        NoClock, // the desktop keeps no such count
    };

    static IdleReading still(qint64 ms) { return {Kind::Still, ms}; }
    static IdleReading unsure() { return {Kind::Unsure, 0}; }
    static IdleReading noClock() { return {Kind::NoClock, 0}; }

    bool operator==(const IdleReading &) const = default;

    Kind kind;
    qint64 stillMs;
};

// How long the user's keyboard and pointer have been still, by the desktop's own count.
class IdleClock {
public:
    using Answer = std::function<void(IdleReading)>;

    virtual ~IdleClock() = default;
    // Calls answer() with the reading. The answer may come at once or later from the event
    // loop; it does not come once context is gone.
    virtual void read(QObject *context, Answer answer) = 0;
    // Whether a pause may go unseen by this count: an idle inhibitor, which a video player
    // holds while it plays, hides the user's pauses from some compositors' word.
    virtual bool mayMissPauses() const { return false; }
};

// The X server's count where the session is X11. Where it is Wayland, whose X server sees only
// the input of X programs: GNOME's idle monitor on the session bus, else the compositor's own
// word on a pause of pauseMs (KWin, the wlroots family). Elsewhere, none.
std::unique_ptr<IdleClock> desktopIdleClock(qint64 pauseMs);

} // namespace ticora
