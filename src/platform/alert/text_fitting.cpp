// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "text_fitting.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace ticora {

QString beginningThatFits(const QString &text, const std::function<bool(const QString &)> &fits)
{
    if (fits(text))
        return text;
    // Only whole characters are tried: a half one may measure as anything, and a search that
    // lands on it must not settle for less than the whole characters before it.
    std::vector<qsizetype> cuts{0};
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = characters.toNextBoundary(); at > 0 && at < text.size();
         at = characters.toNextBoundary())
        cuts.push_back(at);
    const QString more = u"…"_s;
    size_t shortest = 0;
    size_t longest = cuts.size() - 1;
    while (shortest < longest) {
        const size_t middle = (shortest + longest + 1) / 2;
        if (fits(text.left(cuts[middle]) + more))
            shortest = middle;
        else
            longest = middle - 1;
    }
    return text.left(cuts[shortest]) + more;
}

bool fitsMessageBox(const QString &text, const QFontMetrics &metrics, QSize screen)
{
    // A box wraps its text between words at half the screen's width or 500 pixels, whichever
    // is less; a longer word widens it, up to a limit beyond which the word is cut off unseen.
    // So the text fits where, wrapped at that width, every line keeps within it, and the lines
    // take at most two fifths of the screen's height: the box is centred, and its title bar,
    // buttons and, once opened, its details below need the rest.
    const QRect area(0, 0, std::min(screen.width() / 2, 500), 0);
    const QRect needed = metrics.boundingRect(area, Qt::TextWordWrap, text);
    return needed.width() <= area.width() && needed.height() <= screen.height() * 2 / 5;
}

} // namespace ticora
