// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "play_rounds.h"

namespace ticora::player {

// Decodes the music file open on standard input to standard output, as the protocol's header
// and then samples, round after round, each following the last from the file's first sample.
// The file is reached through reads and seeks on the descriptor alone, never by its name or
// its status, which the decoder's confinement allows. Returns the process's exit status.
int decodeStandardInput(PlayRounds rounds);

} // namespace ticora::player
