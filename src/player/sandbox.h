// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ticora::player {

// What shutIn() could take away on this kernel.
struct Confinement {
    // No file or folder opened, made, changed or run by its name (Landlock).
    bool files = false;
    // No socket made, so no network and no new connection to anything (seccomp).
    bool sockets = false;
};

// Takes away, for good and from whatever this process runs afterwards, what the player needs
// no more once its file is open and the sound server connected; descriptors already open go
// on working. Decoding a file someone may have crafted is all that is left to do then. Each
// part is applied where the kernel offers it without privileges, and quietly left out where
// not.
Confinement shutIn();

} // namespace ticora::player
