// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QValidator>

namespace ticora {

// Accepts what "-?[0-9]*" matches, and nothing else. Checked by hand: a regular expression
// would keep PCRE2's code and the compiled pattern in memory for a rule this small.
class IntegerValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};

} // namespace ticora
