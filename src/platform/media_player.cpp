// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

// The music player proper. It is built as a module of its own, which the program loads when
// it first needs a player (see desktop_services.cpp), and with it Qt Multimedia.
#include "play_rounds.h"
#include "services.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

#include <gst/gst.h>

#include <memory>

namespace ticora {

namespace {

class MediaMusicPlayer final : public MusicPlayer {
public:
    // The file itself is not loaded ahead: paused at its start for hours, a GStreamer pipeline
    // keeps its stream on the sound server open, and if the server restarts meanwhile, starting
    // it freezes the program for good.
    void prepare(const QString &path) override
    {
        if (!path.isEmpty() && !m_player)
            create();
    }

    void play(int loops, const QString &path) override
    {
        stop();
        if (!m_player)
            create();
        m_rounds.start(loops);
        m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        m_player->play();
    }

    void stop() override
    {
        m_rounds.stop();
        if (!m_player)
            return;
        // Told to stop, or given another file, a player whose file could not be played (none
        // there, a folder, not MP3) waits a whole second for its broken pipeline, the program
        // frozen meanwhile. Such a player has nothing to stop: it is dropped instead, at once.
        if (m_player->error() != QMediaPlayer::NoError) {
            m_player.reset();
            return;
        }
        m_player->stop();
        // Emptied, which also lets go of the sound server's stream until the next alert: handed
        // the file it was stopped part-way through, Qt 6.4's GStreamer backend would keep its
        // old pipeline, which then stamps the sound for a moment hours ahead and the alert
        // stays silent.
        m_player->setSource({});
    }

private:
    void create()
    {
        if (!m_output)
            m_output = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
        // The repeats are counted here: Qt 6.4's GStreamer backend neither honours setLoops()
        // reliably nor plays again after a seek back from the end, so each round reloads the
        // file. Queued, so that the backend has finished with its end-of-stream first.
        QObject::connect(
            m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
            [this] { playAgainIfDue(); }, Qt::QueuedConnection);
    }

    void playAgainIfDue()
    {
        if (!m_rounds.playAgain(m_player->mediaStatus(), m_player->duration()))
            return;
        const QUrl source = m_player->source();
        m_player->setSource({});
        m_player->setSource(source);
        m_player->play();
    }

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    PlayRounds m_rounds;
};

// Qt's player puts each kind of track behind a selector that holds every buffer back until the
// pipeline's clock reaches it, so that a switch between tracks stays in step: with the sound
// server's buffering on top, the music was heard some 150 ms after play(). An alarm's file has
// one track to play; its selector follows the stream instead. Set on each selector as it joins
// a pipeline.
gboolean letTrackSelectorsFollowTheStream(GSignalInvocationHint *, guint count,
                                          const GValue *values, gpointer)
{
    if (count < 2)
        return TRUE;
    auto *element = GST_ELEMENT(g_value_get_object(&values[1]));
    GstElementFactory *factory = element ? gst_element_get_factory(element) : nullptr;
    if (factory && g_str_equal(GST_OBJECT_NAME(factory), "input-selector"))
        g_object_set(element, "sync-mode", 0 /* the active segment */, nullptr);
    return TRUE;
}

} // namespace

} // namespace ticora

// Run once, off the main thread, before the first player is made: what takes long the first
// time music is wanted, so that the window stays responsive meanwhile.
extern "C" Q_DECL_EXPORT bool ticora_load_player_backend()
{
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        qWarning("ticora: no music: GStreamer would not start: %s", error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0,
                               ticora::letTrackSelectorsFollowTheStream, nullptr, nullptr);
    // The elements an MP3's pipeline is built from, each made once now so that their plugins
    // are loaded and their classes set up here rather than on the main thread at the first
    // alert, which would hold its box back.
    for (const char *name : {"uridecodebin", "decodebin", "typefind", "id3demux", "mpegaudioparse",
                             "mpg123audiodec", "input-selector", "queue", "audioconvert",
                             "audioresample", "volume", "autoaudiosink", "pulsesink"}) {
        if (GstElement *element = gst_element_factory_make(name, nullptr))
            gst_object_unref(gst_object_ref_sink(element));
    }
    return true;
}

extern "C" Q_DECL_EXPORT ticora::MusicPlayer *ticora_create_player()
{
    return new ticora::MediaMusicPlayer;
}
