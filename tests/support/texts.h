// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

namespace ticora::testing {

// A reminder text of that many short lines, Chinese and Latin, each numbered.
inline QString manyLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("第 %1 行 line %1").arg(i);
    return lines.join(u'\n');
}

} // namespace ticora::testing
