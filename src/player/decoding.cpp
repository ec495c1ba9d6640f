// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding.h"

#include "protocol.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ticora::player {

namespace {

// The decoder's only input and output: the file open on standard input, the raw stream to standard
// output.
constexpr int music = STDIN_FILENO;
constexpr int audio = STDOUT_FILENO;
// Frames decoded at a time: a few tens of milliseconds at any rate.
constexpr sf_count_t framesAtOnce = 2048;

// The file's length, learnt by seeking: its status is not the decoder's to ask for.
sf_count_t fileLength(void *)
{
    // The position is put back afterwards, so asking for the length mid-read does not move the
    // reading: at 4096 in a 1000000-byte file it returns 1000000 and leaves the offset at 4096.
    const off_t here = lseek(music, 0, SEEK_CUR);
    const off_t end = lseek(music, 0, SEEK_END);
    if (here < 0 || end < 0 || lseek(music, here, SEEK_SET) < 0)
        return -1;
    return end;
}

sf_count_t seekMusic(sf_count_t offset, int whence, void *)
{
    return lseek(music, off_t(offset), whence);
}

sf_count_t readMusic(void *into, sf_count_t bytes, void *)
{
    sf_count_t total = 0;
    auto *at = static_cast<char *>(into);
    while (total < bytes) {
        // Reads until the request is filled, retrying on EINTR, so a short count returned means
        // end of file or an error, not a partial read.
        const ssize_t got = read(music, at + total, std::size_t(bytes - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

sf_count_t writeNothing(const void *, sf_count_t, void *)
{
    // The file is opened for reading only, so nothing is ever written; 0 reports no bytes taken.
    return 0;
}

sf_count_t tellMusic(void *)
{
    return lseek(music, 0, SEEK_CUR);
}

// False once the player is gone: there is no one left to decode for.
bool writeAudio(const void *bytes, std::size_t size)
{
    const auto *at = static_cast<const char *>(bytes);
    while (size > 0) {
        // A short write is continued from where it stopped; a write of 0, or an error other than
        // EINTR such as the player having closed the pipe, ends decoding.
        const ssize_t written = write(audio, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= std::size_t(written);
    }
    return true;
}

} // namespace

int decodeStandardInput(PlayRounds rounds)
{
    // All file access goes through these callbacks on the descriptor rather than through a path,
    // which is what the confinement allows.
    SF_VIRTUAL_IO io{&fileLength, &seekMusic, &readMusic, &writeNothing, &tellMusic};
    SF_INFO format{};
    SNDFILE *file = sf_open_virtual(&io, SFM_READ, &format, nullptr);
    if (!file) {
        std::fprintf(stderr, "ticora-decoder: not music it can decode: %s\n", sf_strerror(nullptr));
        return protocol::cannotPlay;
    }
    // The sign tests come first, so a negative rate or channel count never reaches the unsigned
    // casts; values beyond the protocol's limits are refused as well.
    if (format.samplerate <= 0 || std::uint32_t(format.samplerate) > protocol::maxRate
        || format.channels <= 0 || std::uint32_t(format.channels) > protocol::maxChannels) {
        std::fprintf(stderr, "ticora-decoder: cannot play %d channels at %d Hz\n", format.channels,
                     format.samplerate);
        sf_close(file);
        return protocol::cannotPlay;
    }
    // The header goes out before any sample, giving the player the rate and channel count it needs
    // to read the floats that follow.
    protocol::DecodedHeader header{};
    std::memcpy(header.magic, protocol::decodedMagic, sizeof header.magic);
    header.rate = std::uint32_t(format.samplerate);
    header.channels = std::uint32_t(format.channels);
    bool heard = writeAudio(&header, sizeof header);
    // One block of interleaved floats: 2048 frames of 2 channels is 4096 floats, 16384 bytes per
    // write.
    std::vector<float> samples(std::size_t(framesAtOnce * format.channels));
    long long roundFrames = 0;
    while (heard) {
        // A positive count is written at once; zero or less means this round is over, by its end
        // or by an error.
        const sf_count_t frames = sf_readf_float(file, samples.data(), framesAtOnce);
        if (frames > 0) {
            roundFrames += frames;
            heard = writeAudio(samples.data(),
                               std::size_t(frames) * std::size_t(format.channels) * sizeof(float));
            continue;
        }
        // The end of a round, or of what could be decoded of it.
        if (!rounds.playAgain(roundFrames) || sf_seek(file, 0, SEEK_SET) != 0)
            break;
        roundFrames = 0;
    }
    sf_close(file);
    // finished is returned also when the player hung up mid-stream, since there is no one left to
    // play for.
    return protocol::finished;
}

} // namespace ticora::player
