// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ticora::player {

// Takes away, for good and from whatever this process runs afterwards, what the player needs
// no more once its decoder runs and the sound server is connected; descriptors already open go
// on working. Handing the decoder's samples to the server is all that is left to do then. The
// player never parses the file; this limits what a sound server's answer, or a library, could
// make it do. Seccomp refuses new sockets, opening files, running programs, signalling,
// reading or limiting other processes and pushing terminal input; Landlock, where the kernel
// has it, also keeps every path from being opened, made or run. Returns whether the seccomp
// part, which every kernel of Debian's has, could be applied.
bool confineSelf();

} // namespace ticora::player
