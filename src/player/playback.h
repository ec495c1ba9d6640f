// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "play_rounds.h"

#include <pulse/mainloop.h>
#include <pulse/sample.h>
#include <sndfile.h>

#include <functional>

struct pa_context;
struct pa_stream;

namespace ticora::player {

// Plays one open music file through the sound server (PulseAudio, or PipeWire through its
// PulseAudio server), as many rounds as it is told, each following the last without a gap.
// Single-threaded: everything happens in run(), on the calling thread.
class Playback {
public:
    // Ready to go: what takes time before a connection is made now rather than in play().
    Playback();
    ~Playback();
    Playback(const Playback &) = delete;
    Playback &operator=(const Playback &) = delete;

    // Plays the file, connecting to the sound server now, so that one restarted since the
    // player began is found all the same. Once connected, and before any of the file is read,
    // connected() is called; once the first of the music is handed to the server, started(). The
    // playback ends when the rounds are over, when the music cannot play, or when the descriptor
    // hangUp is closed at its other end. Returns the process's exit status.
    int play(int musicFd, PlayRounds rounds, int hangUp, const std::function<void()> &connected,
             const std::function<void()> &started);

private:
    static void contextStateChanged(pa_context *context, void *self);
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamWritable(pa_stream *stream, size_t bytes, void *self);
    static void drained(pa_stream *stream, int success, void *self);
    static void hangUpReadable(pa_mainloop_api *api, pa_io_event *event, int fd,
                               pa_io_event_flags_t flags, void *self);

    void connected();
    void openStream();
    void fill(size_t bytes);
    void end(const char *why);

    pa_mainloop *m_loop;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    pa_io_event *m_hangUpWatch = nullptr;
    int m_musicFd = -1;
    SNDFILE *m_file = nullptr;
    SF_INFO m_format{};
    pa_sample_spec m_spec{};
    PlayRounds m_rounds{1};
    long long m_roundFrames = 0;
    std::function<void()> m_connected;
    std::function<void()> m_started;
};

} // namespace ticora::player
