// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "integer_validator.h"

#include <algorithm>

namespace ticora {

QValidator::State IntegerValidator::validate(QString &input, int &pos) const
{
    // One leading minus is skipped: "", "-" and "-12" are Acceptable, while "1-2" and "--1" are
    // Invalid and rejected.
    const QStringView digits = QStringView(input).sliced(input.startsWith(u'-') ? 1 : 0);
    if (std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return Acceptable;
    pos = int(input.size());
    return Invalid;
}

} // namespace ticora
