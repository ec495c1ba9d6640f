// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "caption_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontInfo>
#include <QResource>

using namespace Qt::StringLiterals;

namespace ticora {

namespace {

// The family of the font built with the program for the Chinese captions, which holds only the
// characters of its own texts; empty should it be missing. Registered once, read in place.
QString captionFamily()
{
    static const QString family = [] {
        const QResource font(u":/ticora/captions.ttf"_s);
        if (!font.isValid() || font.compressionAlgorithm() != QResource::NoCompression)
            return QString();
        const int id = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(font.data()), qsizetype(font.size())));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.constFirst();
    }();
    return family;
}

} // namespace

QFont withCaptionFont(QFont font)
{
    // The default family is named as it resolves: an alias such as "Sans Serif" would be looked
    // up only after the caption font, which would then set the metrics of every line.
    if (const QString captions = captionFamily(); !captions.isEmpty())
        font.setFamilies({QFontInfo(font).family(), captions});
    return font;
}

} // namespace ticora
