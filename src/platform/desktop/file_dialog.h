// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/services.h"

#include <QStringList>

#include <memory>

namespace ticora {

// Qt's own open-file dialog, for one existing file, starting in the user's music folder.
std::unique_ptr<FileDialog> desktopFileDialog();

// "Description|pattern|Description|pattern" as Qt's name filters, "Description (pattern)".
// Patterns match regardless of case, so a song.MP3 is offered as well as a song.mp3.
QStringList qtNameFilters(const QString &filter);

} // namespace ticora
