// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/services.h"

namespace ticora {

class SingleInstance;

// Builds and shows the window on the given services, then runs until the window is closed;
// brings the window to the front whenever the instance is asked to. Returns the exit status.
int runTicora(Services services, SingleInstance *instance = nullptr);

} // namespace ticora
