// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ticora::player {

namespace {

// How much music the sound server holds ahead, and how much of it may be played before more
// is asked for. Small enough that the music starts moments after the stream does, large
// enough that the player wakes only a few times a second.
constexpr pa_usec_t bufferedUs = 200'000;
constexpr pa_usec_t refillUs = 50'000;
// A server that is not there yet is asked again this often.
constexpr pa_usec_t retryUs = 250'000;
// A decoder that gives no samples for this long, while they are wanted, is stuck: reading a
// file on a mount that no longer answers, say.
constexpr auto decoderStuckAfter = std::chrono::seconds(5);
// Read from the decoder at a time: a pipe's worth.
constexpr std::size_t readAtOnce = std::size_t(64) * 1024;

timeval after(pa_usec_t us)
{
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, us);
    return when;
}

} // namespace

Playback::Playback()
    : m_loop(pa_mainloop_new())
{
    if (m_loop)
        m_api = pa_mainloop_get_api(m_loop);
}

Playback::~Playback()
{
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_unref(m_stream);
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    for (pa_io_event *watch : {m_hangUpWatch, m_samplesWatch, m_decoderWatch}) {
        if (watch)
            m_api->io_free(watch);
    }
    for (pa_time_event *timer : {m_heartbeat, m_retry}) {
        if (timer)
            m_api->time_free(timer);
    }
    // A decoder left behind would only wait on a pipe no one reads.
    if (m_decoder.pidFd >= 0) {
        if (!m_decoderStatus)
            syscall(SYS_pidfd_send_signal, m_decoder.pidFd, SIGKILL, nullptr, 0);
        close(m_decoder.pidFd);
    }
    if (m_decoder.samples >= 0)
        close(m_decoder.samples);
    if (m_loop)
        pa_mainloop_free(m_loop);
}

int Playback::play(DecoderProcess decoder, int hangUp, const Report &report,
                   const std::function<void()> &confine)
{
    m_decoder = decoder;
    m_report = report;
    m_confine = confine;
    if (!m_loop) {
        std::fputs("ticora-player: no music: out of memory\n", stderr);
        return protocol::failed;
    }
    m_hangUpWatch
        = m_api->io_new(m_api, hangUp, PA_IO_EVENT_INPUT, &Playback::hangUpReadable, this);
    m_decoderWatch
        = m_api->io_new(m_api, m_decoder.pidFd, PA_IO_EVENT_INPUT, &Playback::decoderEnded, this);
    m_samplesWatch = m_api->io_new(m_api, m_decoder.samples, PA_IO_EVENT_INPUT,
                                   &Playback::samplesReadable, this);
    m_hungrySince = std::chrono::steady_clock::now();
    const timeval beat = after(protocol::heartbeatMs * PA_USEC_PER_MSEC);
    m_heartbeat = m_api->time_new(m_api, &beat, &Playback::heartbeat, this);
    connect();
    int status = protocol::failed;
    pa_mainloop_run(m_loop, &status);
    return status;
}

void Playback::connect()
{
    m_context = pa_context_new(m_api, "Ticora");
    if (!m_context) {
        end(protocol::failed, "out of memory");
        return;
    }
    pa_context_set_state_callback(m_context, &Playback::contextStateChanged, this);
    // A server that is not running is not started from here: that is the desktop's business,
    // not a sandboxed player's, which would take it down with it when it is ended.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        connectionFailed();
}

void Playback::contextStateChanged(pa_context *context, void *self)
{
    auto *playback = static_cast<Playback *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        playback->connected();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        playback->connectionFailed();
        break;
    default:
        break;
    }
}

void Playback::connectionFailed()
{
    // Called once from the state callback and again, for a connection that failed at once, by
    // pa_context_connect()'s result.
    if (m_retryDue)
        return;
    const char *why = pa_strerror(pa_context_errno(m_context));
    if (m_connected) {
        // Confined by now, this player can make no new connection: a fresh one will.
        std::fprintf(stderr, "ticora-player: lost the sound server: %s\n", why);
        end(protocol::failed, nullptr);
        return;
    }
    if (!m_waitReported) {
        std::fprintf(stderr, "ticora-player: waiting for the sound server: %s\n", why);
        m_waitReported = true;
    }
    // The context is let go of on the next attempt, not from within its own callback.
    m_retryDue = true;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    const timeval when = after(retryUs);
    if (m_retry)
        m_api->time_restart(m_retry, &when);
    else
        m_retry = m_api->time_new(m_api, &when, &Playback::connectAgain, this);
}

void Playback::connectAgain(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    auto *playback = static_cast<Playback *>(self);
    playback->m_retryDue = false;
    pa_context_disconnect(playback->m_context);
    pa_context_unref(playback->m_context);
    playback->m_context = nullptr;
    playback->connect();
}

void Playback::connected()
{
    m_connected = true;
    m_report(protocol::connected);
    m_confine();
    if (m_sampleFormat)
        openStream();
}

bool Playback::readHeader()
{
    readSamples();
    const std::size_t have = m_pending.size() - m_pendingStart;
    if (have < sizeof(protocol::DecodedHeader))
        return false;
    protocol::DecodedHeader header{};
    std::memcpy(&header, m_pending.data() + m_pendingStart, sizeof header);
    m_pendingStart += sizeof header;
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_FLOAT32NE;
    sampleFormat.rate = header.rate;
    sampleFormat.channels = std::uint8_t(header.channels);
    if (std::memcmp(header.magic, protocol::decodedMagic, sizeof header.magic) != 0
        || header.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&sampleFormat)) {
        end(protocol::cannotPlay, "the decoder sent what is not music");
        return false;
    }
    m_sampleFormat = sampleFormat;
    return true;
}

void Playback::openStream()
{
    pa_channel_map channels;
    if (!pa_channel_map_init_auto(&channels, m_sampleFormat->channels, PA_CHANNEL_MAP_DEFAULT))
        pa_channel_map_init_extend(&channels, m_sampleFormat->channels, PA_CHANNEL_MAP_DEFAULT);
    m_stream = pa_stream_new(m_context, "Reminder", &*m_sampleFormat, &channels);
    if (!m_stream) {
        end(protocol::failed, pa_strerror(pa_context_errno(m_context)));
        return;
    }
    pa_stream_set_state_callback(m_stream, &Playback::streamStateChanged, this);
    pa_stream_set_write_callback(m_stream, &Playback::streamWritable, this);
    pa_buffer_attr buffer;
    buffer.maxlength = std::uint32_t(-1);
    buffer.tlength = std::uint32_t(pa_usec_to_bytes(bufferedUs, &*m_sampleFormat));
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = std::uint32_t(pa_usec_to_bytes(refillUs, &*m_sampleFormat));
    buffer.fragsize = std::uint32_t(-1);
    if (pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr)
        < 0)
        end(protocol::failed, pa_strerror(pa_context_errno(m_context)));
}

void Playback::streamStateChanged(pa_stream *stream, void *self)
{
    auto *playback = static_cast<Playback *>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        playback->m_report(protocol::streamReady);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        playback->end(protocol::failed, pa_strerror(pa_context_errno(playback->m_context)));
        break;
    default:
        break;
    }
}

void Playback::streamWritable(pa_stream *, size_t, void *self)
{
    static_cast<Playback *>(self)->fill();
}

void Playback::samplesReadable(pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t,
                               void *self)
{
    auto *playback = static_cast<Playback *>(self);
    if (!playback->m_sampleFormat) {
        if (playback->readHeader()) {
            playback->wantSamples(false);
            if (playback->m_connected)
                playback->openStream();
        } else if (playback->m_samplesEnded) {
            playback->wantSamples(false);
        }
        playback->finishIfDone();
        return;
    }
    playback->fill();
}

void Playback::readSamples()
{
    // What was handed on goes; at most part of a frame is left to move.
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_pendingStart));
    m_pendingStart = 0;
    const std::size_t had = m_pending.size();
    m_pending.resize(had + readAtOnce);
    const ssize_t got = read(m_decoder.samples, m_pending.data() + had, readAtOnce);
    m_pending.resize(had + std::size_t(got > 0 ? got : 0));
    if (got > 0)
        m_hungrySince.reset();
    else if (got == 0)
        m_samplesEnded = true;
}

void Playback::fill()
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY || m_draining)
        return;
    const std::size_t frameBytes = pa_frame_size(&*m_sampleFormat);
    std::size_t wanted = pa_stream_writable_size(m_stream);
    while (wanted >= frameBytes) {
        std::size_t have = (m_pending.size() - m_pendingStart) / frameBytes * frameBytes;
        if (have == 0) {
            if (m_samplesEnded)
                break;
            const std::size_t before = m_pending.size() - m_pendingStart;
            readSamples();
            if (m_pending.size() - m_pendingStart == before)
                break;
            continue;
        }
        const std::size_t bytes = std::min(have, wanted / frameBytes * frameBytes);
        if (pa_stream_write(m_stream, m_pending.data() + m_pendingStart, bytes, nullptr, 0,
                            PA_SEEK_RELATIVE)
            < 0) {
            end(protocol::failed, pa_strerror(pa_context_errno(m_context)));
            return;
        }
        m_pendingStart += bytes;
        wanted -= bytes;
        if (!m_playing) {
            // The server tells when it starts to play only a second or so later; handed the
            // music, it plays it straight away.
            m_playing = true;
            m_report(protocol::playing);
        }
    }
    wantSamples(wanted >= frameBytes && !m_samplesEnded);
    finishIfDone();
}

void Playback::wantSamples(bool wanted)
{
    if (!m_samplesWatch)
        return;
    m_api->io_enable(m_samplesWatch, wanted ? PA_IO_EVENT_INPUT : PA_IO_EVENT_NULL);
    if (!wanted)
        m_hungrySince.reset();
    else if (!m_hungrySince)
        m_hungrySince = std::chrono::steady_clock::now();
}

void Playback::decoderEnded(pa_mainloop_api *api, pa_io_event *event, int fd, pa_io_event_flags_t,
                            void *self)
{
    auto *playback = static_cast<Playback *>(self);
    siginfo_t info{};
    const int waited = waitid(P_PIDFD, id_t(fd), &info, WEXITED | WNOHANG);
    if ((waited != 0 && errno == EINTR) || (waited == 0 && info.si_pid == 0))
        return;
    api->io_free(event);
    playback->m_decoderWatch = nullptr;
    if (waited == 0 && info.si_code == CLD_EXITED) {
        playback->m_decoderStatus = info.si_status;
    } else if (waited == 0 && info.si_status == SIGSYS) {
        std::fputs("ticora-player: the decoder was ended for a refused system call\n", stderr);
        playback->m_decoderStatus = protocol::cannotPlay;
    } else if (waited == 0 && info.si_status != SIGKILL) {
        // A crash or a library's abort: the same file would do it again.
        std::fprintf(stderr, "ticora-player: the decoder ended on signal %d\n", info.si_status);
        playback->m_decoderStatus = protocol::cannotPlay;
    } else {
        // Killed from outside (the system short of memory, say), or its end not learnt.
        std::fputs("ticora-player: the decoder was ended\n", stderr);
        playback->m_decoderStatus = protocol::failed;
    }
    if (*playback->m_decoderStatus != protocol::finished) {
        playback->end(*playback->m_decoderStatus == protocol::cannotPlay ? protocol::cannotPlay
                                                                         : protocol::failed,
                      nullptr);
        return;
    }
    playback->finishIfDone();
}

void Playback::finishIfDone()
{
    // Done when the decoder has finished and every sample it made has gone to the server.
    if (m_draining || m_decoderStatus != protocol::finished || !m_samplesEnded
        || m_pending.size() - m_pendingStart
               >= (m_sampleFormat ? pa_frame_size(&*m_sampleFormat) : 1))
        return;
    if (!m_sampleFormat) {
        end(protocol::cannotPlay, "the decoder sent no music");
        return;
    }
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    m_draining = true;
    wantSamples(false);
    pa_operation *drain = pa_stream_drain(m_stream, &Playback::drained, this);
    if (drain)
        pa_operation_unref(drain);
    else
        end(protocol::finished, nullptr);
}

void Playback::drained(pa_stream *, int success, void *self)
{
    auto *playback = static_cast<Playback *>(self);
    if (success)
        playback->end(protocol::finished, nullptr);
    else
        playback->end(protocol::failed, pa_strerror(pa_context_errno(playback->m_context)));
}

void Playback::hangUpReadable(pa_mainloop_api *, pa_io_event *, int fd, pa_io_event_flags_t,
                              void *self)
{
    char ignored[64];
    const ssize_t got = read(fd, ignored, sizeof ignored);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
        static_cast<Playback *>(self)->end(protocol::finished, nullptr);
}

void Playback::heartbeat(pa_mainloop_api *api, pa_time_event *event, const struct timeval *,
                         void *self)
{
    auto *playback = static_cast<Playback *>(self);
    playback->m_report(protocol::alive);
    if (playback->m_hungrySince && !playback->m_samplesEnded
        && std::chrono::steady_clock::now() - *playback->m_hungrySince > decoderStuckAfter) {
        playback->end(protocol::failed, "the decoder has given no music for 5 s");
        return;
    }
    const timeval next = after(protocol::heartbeatMs * PA_USEC_PER_MSEC);
    api->time_restart(event, &next);
}

void Playback::end(protocol::ExitStatus status, const char *why)
{
    // The first way it ended is the one that counts.
    if (m_ended)
        return;
    m_ended = true;
    if (why)
        std::fprintf(stderr, "ticora-player: no music: %s\n", why);
    pa_mainloop_quit(m_loop, status);
}

} // namespace ticora::player
