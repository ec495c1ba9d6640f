// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace ticora::player {

// Opens the music file for reading, or returns -1 if it is none. Only a regular file is music:
// a named pipe, a device or a folder would have the player wait for ever or read without end.
// The open itself does not wait for a pipe's writer, and gives no terminal control. errno says
// why there is none: EINVAL for what is not a regular file.
int openMusicFile(const std::string &path);

} // namespace ticora::player
