// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/services.h"

#include <memory>

namespace ticora {

// The desktop's default browser.
std::unique_ptr<Browser> desktopBrowser();

} // namespace ticora
