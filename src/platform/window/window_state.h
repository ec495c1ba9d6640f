// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace ticora {

// The main window's state, as its user reads it from the frame.
enum class WindowState { Normal, Maximised, Minimised };

} // namespace ticora
