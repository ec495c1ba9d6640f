// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <optional>

namespace ticora::player {

// A started process, and a descriptor of it that becomes readable when it ends.
struct Spawned {
    pid_t pid = 0;
    int pidFd = -1;
};

// The standard descriptors a process is started with; -1 stands for /dev/null.
struct StandardStreams {
    int input = -1;
    int output = -1;
    int errors = -1;
};

// Starts a program apart from this one: in a session of its own (so with no terminal to read,
// write or push input into), every signal at its default and none blocked, whatever this
// process or the thread that starts it has set, and no descriptor but the standard three. The
// process descriptor is opened before anyone can reap the child, so it cannot name another.
// Nothing, and errno saying why, if it could not start.
std::optional<Spawned> spawnApart(const char *executable, char *const argv[],
                                  char *const environment[], StandardStreams streams);

} // namespace ticora::player
