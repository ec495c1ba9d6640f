// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoder_process.h"

#include "spawn_apart.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace ticora::player {

namespace {

// Installed or built, the decoder lies beside the player.
std::string decoderExecutable()
{
    std::array<char, 4096> self{};
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string path(self.data(), length > 0 ? std::size_t(length) : 0);
    return path.substr(0, path.rfind('/') + 1) + "ticora-decoder";
}

} // namespace

std::optional<DecoderProcess> startDecoder(int music, int loops)
{
    int samples[2];
    if (pipe2(samples, O_CLOEXEC) != 0)
        return std::nullopt;
    const std::string executable = decoderExecutable();
    std::string name = "ticora-decoder";
    std::string rounds = std::to_string(loops);
    std::string player = std::to_string(getpid());
    char *argv[] = {name.data(), rounds.data(), player.data(), nullptr};
    char *noEnvironment[] = {nullptr};
    const auto spawned
        = spawnApart(executable.c_str(), argv, noEnvironment, {music, samples[1], STDERR_FILENO});
    const int why = errno;
    close(samples[1]);
    if (!spawned) {
        close(samples[0]);
        errno = why;
        return std::nullopt;
    }
    fcntl(samples[0], F_SETFL, fcntl(samples[0], F_GETFL) | O_NONBLOCK);
    return DecoderProcess{samples[0], spawned->pidFd};
}

} // namespace ticora::player
