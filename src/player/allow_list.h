// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ticora::player {

// The decoder's confinement: from here on the process may only read and seek standard input
// (the music file), write standard output (the raw audio) and standard error (the log), manage
// its own memory, read the time and end. Opening a file fails as if there were none. Any other
// system call ends the process with
// ExitStatus::cannotPlay, after a line on standard error that names the call. Applied for good,
// to whatever the process runs afterwards too. False, and nothing applied, if the kernel
// refused it.
bool confineToDecoding();

} // namespace ticora::player
