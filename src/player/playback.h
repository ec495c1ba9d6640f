// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoder_process.h"
#include "protocol.h"

#include <pulse/mainloop.h>
#include <pulse/sample.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_time_event;

namespace ticora::player {

// Plays what the decoder makes of the music file through the sound server (PulseAudio, or
// PipeWire through its PulseAudio server). The player never reads the file itself.
// Single-threaded: everything happens in play(), on the calling thread.
class Playback {
public:
    using Report = std::function<void(protocol::Report)>;

    // Ready to go: what takes time before a connection is made now rather than in play().
    Playback();
    ~Playback();
    Playback(const Playback &) = delete;
    Playback &operator=(const Playback &) = delete;

    // Connects to the sound server now, so that one restarted since the player began is found
    // all the same, and waits for one that is slow to answer or not there yet, trying again
    // every few hundred milliseconds. Once connected, confine() is called. Each stage, and a
    // heartbeat while it waits or plays, is reported. Ends when the decoder's rounds have
    // played, when hangUp is closed at its other end, or on a failure, said on standard error.
    // Returns the process's exit status.
    int play(DecoderProcess decoder, int hangUp, const Report &report,
             const std::function<void()> &confine);

private:
    static void contextStateChanged(pa_context *context, void *self);
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamWritable(pa_stream *stream, size_t bytes, void *self);
    static void drained(pa_stream *stream, int success, void *self);
    static void hangUpReadable(pa_mainloop_api *api, pa_io_event *event, int fd,
                               pa_io_event_flags_t flags, void *self);
    static void samplesReadable(pa_mainloop_api *api, pa_io_event *event, int fd,
                                pa_io_event_flags_t flags, void *self);
    static void decoderEnded(pa_mainloop_api *api, pa_io_event *event, int fd,
                             pa_io_event_flags_t flags, void *self);
    static void heartbeat(pa_mainloop_api *api, pa_time_event *event, const struct timeval *,
                          void *self);
    static void connectAgain(pa_mainloop_api *api, pa_time_event *event, const struct timeval *,
                             void *self);

    void connect();
    void connectionFailed();
    void connected();
    void openStream();
    bool readHeader();
    void readSamples();
    void fill();
    void wantSamples(bool wanted);
    void finishIfDone();
    void end(protocol::ExitStatus status, const char *why);

    pa_mainloop *m_loop;
    pa_mainloop_api *m_api = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    pa_io_event *m_hangUpWatch = nullptr;
    pa_io_event *m_samplesWatch = nullptr;
    pa_io_event *m_decoderWatch = nullptr;
    pa_time_event *m_heartbeat = nullptr;
    pa_time_event *m_retry = nullptr;
    DecoderProcess m_decoder;
    Report m_report;
    std::function<void()> m_confine;
    bool m_connected = false;
    bool m_retryDue = false;
    bool m_ended = false;
    bool m_waitReported = false;
    bool m_playing = false;
    bool m_draining = false;
    // The decoder's header, once read.
    std::optional<pa_sample_spec> m_sampleFormat;
    // Samples read from the decoder and not yet handed to the server, from m_pendingStart on.
    std::vector<char> m_pending;
    std::size_t m_pendingStart = 0;
    bool m_samplesEnded = false;
    std::optional<int> m_decoderStatus;
    // Since when samples have been wanted and none came.
    std::optional<std::chrono::steady_clock::time_point> m_hungrySince;
};

} // namespace ticora::player
