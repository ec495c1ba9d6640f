// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "compositor_idle_clock.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include "ext-idle-notify-v1-client-protocol.h"

#include <algorithm>
#include <cstring>

namespace ticora {

namespace {

// Version 2 adds a pause that ignores idle inhibitors (a video player holds one while it
// plays): where both the compositor and this build know it, a user who paused over a video is
// seen to have paused.
#ifdef EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION
constexpr uint32_t notifierVersion = 2;
#else
constexpr uint32_t notifierVersion = 1;
#endif

class CompositorIdleClock final : public QObject, public IdleClock {
public:
    // Readings stop with the box; the compositor keeps watching a little longer, for the next.
    static constexpr int watchAfterLastReadingMs = 3000;

    CompositorIdleClock(qint64 pauseMs, wl_display *display)
        : m_pauseMs(pauseMs)
        , m_display(display)
    {
        if (!m_display)
            return;
        m_events = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
        connect(m_events, &QSocketNotifier::activated, this, &CompositorIdleClock::takeEvents);
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &registryListener, this);
        // Answered once the compositor has listed everything it offers.
        m_listing = wl_display_sync(m_display);
        wl_callback_add_listener(m_listing, &listedListener, this);
        send();
        m_stopWatching.setSingleShot(true);
        connect(&m_stopWatching, &QTimer::timeout, this, &CompositorIdleClock::stopWatching);
    }

    ~CompositorIdleClock() override
    {
        if (!m_display)
            return;
        stopWatching();
        if (m_listing)
            wl_callback_destroy(m_listing);
        if (m_notifier)
            ext_idle_notifier_v1_destroy(m_notifier);
        if (m_seat)
            wl_seat_destroy(m_seat);
        wl_registry_destroy(m_registry);
        wl_display_disconnect(m_display);
    }

    void read(QObject *, Answer answer) override
    {
        if (m_display && !wl_display_get_error(m_display)) {
            m_stopWatching.start(watchAfterLastReadingMs);
            watch();
        }
        answer(reading());
    }

    bool mayMissPauses() const override { return m_notification && !ignoresInhibitors(); }

private:
    IdleReading reading() const
    {
        if (!m_display)
            return IdleReading::noClock();
        // A compositor that broke the connection, or has yet to say what it offers, says
        // nothing of the user.
        if (wl_display_get_error(m_display) || m_listing)
            return IdleReading::unsure();
        if (!m_notifier || !m_seat)
            return IdleReading::noClock();
        return IdleReading::still(m_paused ? m_pauseMs : 0);
    }

    void watch()
    {
        if (m_notification || !m_notifier || !m_seat)
            return;
        const auto timeout = uint32_t(m_pauseMs);
#ifdef EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION
        if (ignoresInhibitors())
            m_notification
                = ext_idle_notifier_v1_get_input_idle_notification(m_notifier, timeout, m_seat);
#endif
        if (!m_notification)
            m_notification
                = ext_idle_notifier_v1_get_idle_notification(m_notifier, timeout, m_seat);
        ext_idle_notification_v1_add_listener(m_notification, &notificationListener, this);
        m_paused = false;
        send();
    }

    // Whether the compositor can count the user's input apart from idle inhibitors: the
    // notifier as bound is of a version that has such a count.
    bool ignoresInhibitors() const
    {
#ifdef EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION
        return m_notifier
               && ext_idle_notifier_v1_get_version(m_notifier)
                      >= EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION;
#else
        return false;
#endif
    }

    void stopWatching()
    {
        if (!m_notification)
            return;
        ext_idle_notification_v1_destroy(m_notification);
        m_notification = nullptr;
        m_paused = false;
        send();
    }

    // Never waits: the requests are few and small, and what does not fit the socket now is sent
    // with the next.
    void send()
    {
        wl_display_flush(m_display);
    }

    void takeEvents()
    {
        if (wl_display_prepare_read(m_display) == 0 && wl_display_read_events(m_display) < 0) {
            // Gone: its socket would read as ready for ever.
            m_events->setEnabled(false);
            return;
        }
        wl_display_dispatch_pending(m_display);
        send();
    }

    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
    {
        auto *self = static_cast<CompositorIdleClock *>(data);
        if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !self->m_notifier) {
            self->m_notifier = static_cast<ext_idle_notifier_v1 *>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface,
                                 std::min(version, notifierVersion)));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat) {
            // Its events are of no use here: the first version sends none that matter.
            self->m_seat
                = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            self->m_seatName = name;
        }
    }

    static void globalRemoved(void *data, wl_registry *, uint32_t name)
    {
        auto *self = static_cast<CompositorIdleClock *>(data);
        if (!self->m_seat || name != self->m_seatName)
            return;
        self->stopWatching();
        wl_seat_destroy(self->m_seat);
        self->m_seat = nullptr;
    }

    static void listed(void *data, wl_callback *callback, uint32_t)
    {
        wl_callback_destroy(callback);
        static_cast<CompositorIdleClock *>(data)->m_listing = nullptr;
    }

    static void idled(void *data, ext_idle_notification_v1 *)
    {
        static_cast<CompositorIdleClock *>(data)->m_paused = true;
    }

    static void resumed(void *data, ext_idle_notification_v1 *)
    {
        static_cast<CompositorIdleClock *>(data)->m_paused = false;
    }

    static constexpr wl_registry_listener registryListener{global, globalRemoved};
    static constexpr wl_callback_listener listedListener{listed};
    static constexpr ext_idle_notification_v1_listener notificationListener{idled, resumed};

    const qint64 m_pauseMs;
    wl_display *const m_display;
    QSocketNotifier *m_events = nullptr;
    wl_registry *m_registry = nullptr;
    wl_callback *m_listing = nullptr;
    ext_idle_notifier_v1 *m_notifier = nullptr;
    wl_seat *m_seat = nullptr;
    uint32_t m_seatName = 0;
    ext_idle_notification_v1 *m_notification = nullptr;
    bool m_paused = false;
    QTimer m_stopWatching;
};

} // namespace

std::unique_ptr<IdleClock> compositorIdleClock(qint64 pauseMs, const QString &display)
{
    // Connecting asks nothing of the compositor yet: it is the listening socket that answers.
    const QByteArray name = display.toLocal8Bit();
    return std::make_unique<CompositorIdleClock>(
        pauseMs, wl_display_connect(display.isEmpty() ? nullptr : name.constData()));
}

} // namespace ticora
