#pragma once

#include <functional>

class QWidget;

namespace ticora {

// Runs then() once Qt's X connection has taken in the X server's present time, so that a
// window shown from it carries a user time, and asks for the focus with a time, later than any
// key or click the user has made so far. Qt stamps both with the time of the last event the
// program received, which for a program that sat in the tray may be hours old; window managers
// then keep the focus from the new window, as from any that comes up unasked while the user
// types elsewhere. The window must have its native window already. Not on X, then() runs at
// once.
void afterServerTimeTaken(QWidget &window, std::function<void()> then);

} // namespace ticora
