// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ticora::player {

// What shutIn() could take away on this kernel.
struct Confinement {
    // No file or folder opened, made, changed or run by its name (Landlock).
    bool files = false;
    // No socket made, so no network and no new connection to anything; no file opened, no
    // program run, no other process signalled or read, no terminal input pushed (seccomp).
    bool calls = false;
};

// Takes away, for good and from whatever this process runs afterwards, what the player needs
// no more once its decoder runs and the sound server is connected; descriptors already open go
// on working. Handing the decoder's samples to the server is all that is left to do then. The
// player never parses the file; this limits what a sound server's answer, or a library, could
// make it do. Each part is applied where the kernel offers it without privileges.
Confinement shutIn();

} // namespace ticora::player
