// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QLabel;

namespace ticora {

// A label that acts on a left-button press is a link in all but name: assistive technology is
// given that role, reads it as its text, and can press it as the mouse does.
void makeAccessibleAsLink(QLabel &label);

} // namespace ticora
