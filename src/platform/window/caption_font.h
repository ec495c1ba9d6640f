// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>

namespace ticora {

// The font with the program's own caption font for the Chinese captions. Latin text keeps the
// desktop's font; Chinese comes from the caption font ahead of the system's fallback, which
// still serves what the caption font lacks (text the user types). Unchanged should the caption
// font be missing.
QFont withCaptionFont(QFont font);

} // namespace ticora
