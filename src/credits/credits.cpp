// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "credits.h"

#include "platform/platform.h"

namespace ticora {

void onLinkPressed(Platform &platform, int, int, int)
{
    platform.openWebAddress(webAddress.toString());
}

} // namespace ticora
