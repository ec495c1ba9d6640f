// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace ticora::player {

namespace {

// How much music the sound server holds ahead, and how much of it may be played before more
// is asked for. Small enough that the music starts moments after the stream does, large
// enough that the player wakes only a few times a second to decode more.
constexpr pa_usec_t bufferedUs = 200'000;
constexpr pa_usec_t refillUs = 50'000;

} // namespace

Playback::Playback()
    : m_loop(pa_mainloop_new())
{
    if (m_loop)
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Ticora");
}

Playback::~Playback()
{
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_unref(m_stream);
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_hangUpWatch)
        pa_mainloop_get_api(m_loop)->io_free(m_hangUpWatch);
    if (m_file)
        sf_close(m_file);
    else if (m_musicFd >= 0)
        close(m_musicFd);
    if (m_loop)
        pa_mainloop_free(m_loop);
}

int Playback::play(int musicFd, PlayRounds rounds, int hangUp,
                   const std::function<void()> &connected, const std::function<void()> &started)
{
    m_musicFd = musicFd;
    m_rounds = rounds;
    m_connected = connected;
    m_started = started;
    if (!m_context) {
        std::fputs("ticora-player: no music: out of memory\n", stderr);
        return 0;
    }
    pa_mainloop_api *api = pa_mainloop_get_api(m_loop);
    m_hangUpWatch = api->io_new(api, hangUp, PA_IO_EVENT_INPUT, &Playback::hangUpReadable, this);
    pa_context_set_state_callback(m_context, &Playback::contextStateChanged, this);
    // A server that is not running is not started from here: that is the desktop's business,
    // not a sandboxed player's, which would take it down with it when it is ended.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        end(pa_strerror(pa_context_errno(m_context)));
        return 0;
    }
    int status = 0;
    pa_mainloop_run(m_loop, &status);
    return status;
}

void Playback::contextStateChanged(pa_context *context, void *self)
{
    auto *playback = static_cast<Playback *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        playback->connected();
        break;
    case PA_CONTEXT_FAILED:
        playback->end(pa_strerror(pa_context_errno(context)));
        break;
    case PA_CONTEXT_TERMINATED:
        playback->end(nullptr);
        break;
    default:
        break;
    }
}

void Playback::connected()
{
    m_connected();
    m_file = sf_open_fd(m_musicFd, SFM_READ, &m_format, SF_TRUE);
    if (!m_file) {
        end(sf_strerror(nullptr));
        return;
    }
    openStream();
}

void Playback::openStream()
{
    m_spec.format = PA_SAMPLE_FLOAT32NE;
    m_spec.rate = m_format.samplerate > 0 ? std::uint32_t(m_format.samplerate) : 0;
    m_spec.channels = m_format.channels > 0 && m_format.channels <= int(PA_CHANNELS_MAX)
                          ? std::uint8_t(m_format.channels)
                          : 0;
    if (!pa_sample_spec_valid(&m_spec)) {
        end("the sound server cannot play this many channels at this rate");
        return;
    }
    pa_channel_map channels;
    if (!pa_channel_map_init_auto(&channels, m_spec.channels, PA_CHANNEL_MAP_DEFAULT))
        pa_channel_map_init_extend(&channels, m_spec.channels, PA_CHANNEL_MAP_DEFAULT);
    m_stream = pa_stream_new(m_context, "Reminder", &m_spec, &channels);
    if (!m_stream) {
        end(pa_strerror(pa_context_errno(m_context)));
        return;
    }
    pa_stream_set_state_callback(m_stream, &Playback::streamStateChanged, this);
    pa_stream_set_write_callback(m_stream, &Playback::streamWritable, this);
    pa_buffer_attr buffer;
    buffer.maxlength = std::uint32_t(-1);
    buffer.tlength = std::uint32_t(pa_usec_to_bytes(bufferedUs, &m_spec));
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = std::uint32_t(pa_usec_to_bytes(refillUs, &m_spec));
    buffer.fragsize = std::uint32_t(-1);
    if (pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr)
        < 0)
        end(pa_strerror(pa_context_errno(m_context)));
}

void Playback::streamStateChanged(pa_stream *stream, void *self)
{
    auto *playback = static_cast<Playback *>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_FAILED:
        playback->end(pa_strerror(pa_context_errno(playback->m_context)));
        break;
    case PA_STREAM_TERMINATED:
        playback->end(nullptr);
        break;
    default:
        break;
    }
}

void Playback::streamWritable(pa_stream *, size_t bytes, void *self)
{
    static_cast<Playback *>(self)->fill(bytes);
}

void Playback::fill(size_t bytes)
{
    const std::size_t frameBytes = pa_frame_size(&m_spec);
    while (bytes >= frameBytes) {
        void *data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || size < frameBytes) {
            end(pa_strerror(pa_context_errno(m_context)));
            return;
        }
        const sf_count_t frames
            = sf_readf_float(m_file, static_cast<float *>(data), sf_count_t(size / frameBytes));
        if (frames > 0) {
            m_roundFrames += frames;
            const std::size_t written = std::size_t(frames) * frameBytes;
            if (pa_stream_write(m_stream, data, written, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                end(pa_strerror(pa_context_errno(m_context)));
                return;
            }
            bytes -= written;
            // The server tells when it starts to play only a second or so later; handed the
            // music, it plays it straight away.
            if (m_started)
                std::exchange(m_started, nullptr)();
            continue;
        }
        pa_stream_cancel_write(m_stream);
        // The end of a round, or of what could be decoded of it: the next one follows on at
        // once, from the file's first sample.
        if (!m_rounds.playAgain(m_roundFrames) || sf_seek(m_file, 0, SEEK_SET) != 0) {
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_operation_unref(pa_stream_drain(m_stream, &Playback::drained, this));
            return;
        }
        m_roundFrames = 0;
    }
}

void Playback::drained(pa_stream *, int, void *self)
{
    static_cast<Playback *>(self)->end(nullptr);
}

void Playback::hangUpReadable(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t,
                              void *self)
{
    char ignored[64];
    const ssize_t got = read(fd, ignored, sizeof ignored);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
        static_cast<Playback *>(self)->end(nullptr);
}

void Playback::end(const char *why)
{
    if (why)
        std::fprintf(stderr, "ticora-player: no music: %s\n", why);
    pa_mainloop_quit(m_loop, 0);
}

} // namespace ticora::player
