// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QFontMetrics;

namespace ticora {

// The whole text if it fits, or else the longest beginning of it that fits with "…" after it,
// cut only between characters as the reader sees them: never inside a surrogate pair, between
// a letter and its accents, between the halves of a flag or inside a joined emoji. fits must
// not accept a text after refusing a shorter beginning of it.
QString beginningThatFits(const QString &text, const std::function<bool(const QString &)> &fits);

// Whether a message box shows the text in full on a screen of that size, its OK button on the
// screen too.
bool fitsMessageBox(const QString &text, const QFontMetrics &metrics, QSize screen);

} // namespace ticora
