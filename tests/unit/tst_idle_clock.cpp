// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

// The idle clocks of a Wayland session: the compositor's own word, read from a small compositor
// of the test's that offers what the test says, and the fallback from GNOME's monitor to it.

#include "platform/desktop/compositor_idle_clock.h"
#include "platform/desktop/fallback_idle_clock.h"

#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <wayland-server.h>

#include <optional>

#include "ext-idle-notify-v1-server-protocol.h"

using namespace ticora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(IdleReading)

namespace {

constexpr qint64 pauseMs = 1000;
const IdleReading busy = IdleReading::still(0);
const IdleReading paused = IdleReading::still(pauseMs);

} // namespace

namespace ticora {
// How QCOMPARE shows a reading.
char *toString(const IdleReading &reading)
{
    switch (reading.kind) {
    case IdleReading::Kind::Still:
        return qstrdup(
            QByteArray("still for " + QByteArray::number(reading.stillMs) + " ms").constData());
    case IdleReading::Kind::Unsure:
        return qstrdup("unsure");
    case IdleReading::Kind::NoClock:
        break;
    }
    return qstrdup("no clock");
}
} // namespace ticora

namespace {

// A compositor on a socket of its own, run by the test's event loop: it offers an idle notifier
// of the given version (0: none) and a seat, or not, and says idled or resumed when told to.
class FakeCompositor final : public QObject {
public:
    FakeCompositor(const QString &socket, uint32_t notifierVersion, bool seat)
        : m_display(wl_display_create())
    {
        wl_display_add_socket(m_display, socket.toLocal8Bit().constData());
        if (notifierVersion)
            wl_global_create(m_display, &ext_idle_notifier_v1_interface, int(notifierVersion), this,
                             bindNotifier);
        if (seat)
            wl_global_create(m_display, &wl_seat_interface, 1, this, bindSeat);
        wl_event_loop *loop = wl_display_get_event_loop(m_display);
        m_events = new QSocketNotifier(wl_event_loop_get_fd(loop), QSocketNotifier::Read, this);
        connect(m_events, &QSocketNotifier::activated, this, [this, loop] {
            wl_event_loop_dispatch(loop, 0);
            wl_display_flush_clients(m_display);
        });
    }

    ~FakeCompositor() override { end(); }

    // Says to every watching client that the user paused, or came back.
    void idle(bool idled)
    {
        for (wl_resource *notification : std::as_const(m_notifications)) {
            if (idled)
                ext_idle_notification_v1_send_idled(notification);
            else
                ext_idle_notification_v1_send_resumed(notification);
        }
        wl_display_flush_clients(m_display);
    }

    // Goes, as a compositor that crashed.
    void end()
    {
        if (!m_display)
            return;
        delete m_events;
        m_events = nullptr;
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
        m_display = nullptr;
    }

    qsizetype watching() const { return m_notifications.size(); }
    bool ignoresInhibitors() const { return m_ignoresInhibitors; }

private:
    static FakeCompositor *self(wl_resource *resource)
    {
        return static_cast<FakeCompositor *>(wl_resource_get_user_data(resource));
    }

    static void bindSeat(wl_client *client, void *, uint32_t version, uint32_t id)
    {
        wl_resource_create(client, &wl_seat_interface, int(version), id);
    }

    static void bindNotifier(wl_client *client, void *data, uint32_t version, uint32_t id)
    {
        wl_resource *notifier
            = wl_resource_create(client, &ext_idle_notifier_v1_interface, int(version), id);
        wl_resource_set_implementation(notifier, &notifierRequests, data, nullptr);
    }

    static void destroy(wl_client *, wl_resource *resource) { wl_resource_destroy(resource); }

    static void watch(wl_client *client, wl_resource *notifier, uint32_t id,
                      bool ignoringInhibitors)
    {
        FakeCompositor *compositor = self(notifier);
        wl_resource *notification = wl_resource_create(client, &ext_idle_notification_v1_interface,
                                                       wl_resource_get_version(notifier), id);
        wl_resource_set_implementation(
            notification, &notificationRequests, compositor,
            [](wl_resource *gone) { self(gone)->m_notifications.removeOne(gone); });
        compositor->m_notifications << notification;
        compositor->m_ignoresInhibitors = ignoringInhibitors;
    }

    static void watchIdle(wl_client *client, wl_resource *notifier, uint32_t id, uint32_t,
                          wl_resource *)
    {
        watch(client, notifier, id, false);
    }

#ifdef EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION
    static void watchInput(wl_client *client, wl_resource *notifier, uint32_t id, uint32_t,
                           wl_resource *)
    {
        watch(client, notifier, id, true);
    }
#endif

    static constexpr struct ext_idle_notifier_v1_interface notifierRequests {
        destroy, watchIdle,
#ifdef EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION
            watchInput,
#endif
    };
    static constexpr struct ext_idle_notification_v1_interface notificationRequests {
        destroy
    };

    wl_display *m_display;
    QSocketNotifier *m_events;
    QList<wl_resource *> m_notifications;
    bool m_ignoresInhibitors = false;
};

IdleReading readNow(IdleClock &clock)
{
    std::optional<IdleReading> answered;
    QObject context;
    clock.read(&context, [&](IdleReading reading) { answered = reading; });
    return answered.value_or(IdleReading::still(-1));
}

// A clock that answers as the test says and counts how often it was read.
class ScriptedClock final : public IdleClock {
public:
    explicit ScriptedClock(IdleReading reading, int *reads)
        : m_reading(reading)
        , m_reads(reads)
    {}

    void read(QObject *, Answer answer) override
    {
        ++*m_reads;
        answer(m_reading);
    }

private:
    IdleReading m_reading;
    int *m_reads;
};

} // namespace

class IdleClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void init() { m_socket = u"wayland-test-%1"_s.arg(++m_sockets); }

    void cleanup()
    {
        m_clock.reset();
        m_compositor.reset();
    }

    // Until the compositor has listed what it offers, nothing is known; then what it offers
    // says whether there is a clock.
    void whatTheCompositorOffers_data()
    {
        QTest::addColumn<uint32_t>("notifierVersion");
        QTest::addColumn<bool>("seat");
        QTest::addColumn<IdleReading>("reading");
        QTest::newRow("a notifier and a seat") << 1u << true << busy;
        QTest::newRow("no notifier") << 0u << true << IdleReading::noClock();
        QTest::newRow("no seat to watch") << 1u << false << IdleReading::noClock();
    }

    void whatTheCompositorOffers()
    {
        QFETCH(uint32_t, notifierVersion);
        QFETCH(bool, seat);
        QFETCH(IdleReading, reading);
        FakeCompositor compositor(m_socket, notifierVersion, seat);
        const std::unique_ptr<IdleClock> clock = compositorIdleClock(pauseMs, m_socket);
        QCOMPARE(readNow(*clock), IdleReading::unsure());
        QTRY_COMPARE(readNow(*clock), reading);
    }

    // Busy until the compositor says the user paused, and again once it says the user is back.
    void aPauseAsTheCompositorTellsIt()
    {
        watchedByTheCompositor(1);
        pauseOnTheCompositor();
        m_compositor->idle(false);
        QTRY_COMPARE(readNow(*m_clock), busy);
        QCOMPARE(m_compositor->watching(), 1);
    }

    // A program whose box is gone costs the compositor nothing: it stops watching a few seconds
    // after the last reading, and watches afresh at the next, a pause then counted anew.
    void watchedOnlyWhileRead()
    {
        watchedByTheCompositor(1);
        pauseOnTheCompositor();
        QTRY_COMPARE_WITH_TIMEOUT(m_compositor->watching(), 0, 10000);
        QCOMPARE(readNow(*m_clock), busy);
        QTRY_COMPARE(m_compositor->watching(), 1);
    }

    // A compositor that counts the input that idle inhibitors hide (version 2, where this build
    // knows it) is asked for that count.
    void inhibitorsIgnoredWhereTheCompositorCan()
    {
        watchedByTheCompositor(uint32_t(ext_idle_notifier_v1_interface.version));
#ifdef EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION
        QVERIFY(m_compositor->ignoresInhibitors());
        QVERIFY(!m_clock->mayMissPauses());
#else
        QVERIFY(!m_compositor->ignoresInhibitors());
        QVERIFY(m_clock->mayMissPauses());
#endif
    }

    void noCompositorIsNoClock()
    {
        const std::unique_ptr<IdleClock> clock = compositorIdleClock(pauseMs, m_socket);
        QCOMPARE(readNow(*clock), IdleReading::noClock());
    }

    // A compositor gone (or restarting) says nothing of the user: never idle.
    void aCompositorGoneIsUnsure()
    {
        watchedByTheCompositor(1);
        pauseOnTheCompositor();
        m_compositor->end();
        QTRY_COMPARE(readNow(*m_clock), IdleReading::unsure());
    }

    // GNOME's monitor answers where it is; only where it says there is no count is the second
    // clock made, and read from then on instead.
    void fallsBackOnlyWhereTheFirstHasNoClock_data()
    {
        QTest::addColumn<IdleReading>("first");
        QTest::addColumn<IdleReading>("answered");
        QTest::addColumn<int>("firstReads");
        QTest::addColumn<int>("secondReads");
        QTest::newRow("the first counts")
            << IdleReading::still(70) << IdleReading::still(70) << 3 << 0;
        QTest::newRow("the first did not answer in time")
            << IdleReading::unsure() << IdleReading::unsure() << 3 << 0;
        QTest::newRow("the first keeps no count")
            << IdleReading::noClock() << IdleReading::still(20) << 1 << 3;
    }

    void fallsBackOnlyWhereTheFirstHasNoClock()
    {
        QFETCH(IdleReading, first);
        QFETCH(IdleReading, answered);
        QFETCH(int, firstReads);
        QFETCH(int, secondReads);
        int readsOfFirst = 0;
        int readsOfSecond = 0;
        int made = 0;
        FallbackIdleClock clock(std::make_unique<ScriptedClock>(first, &readsOfFirst), [&] {
            ++made;
            return std::make_unique<ScriptedClock>(IdleReading::still(20), &readsOfSecond);
        });
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readNow(clock), answered);
        QCOMPARE(readsOfFirst, firstReads);
        QCOMPARE(readsOfSecond, secondReads);
        QCOMPARE(made, secondReads ? 1 : 0);
    }

private:
    // A compositor that offers a notifier of that version and a seat, and the clock read from
    // it, the compositor watching.
    void watchedByTheCompositor(uint32_t notifierVersion)
    {
        m_compositor.emplace(m_socket, notifierVersion, true);
        m_clock = compositorIdleClock(pauseMs, m_socket);
        QTRY_COMPARE(readNow(*m_clock), busy);
        QTRY_COMPARE(m_compositor->watching(), 1);
    }

    void pauseOnTheCompositor()
    {
        m_compositor->idle(true);
        QTRY_COMPARE(readNow(*m_clock), paused);
    }

    std::optional<FakeCompositor> m_compositor;
    std::unique_ptr<IdleClock> m_clock;
    QTemporaryDir m_runtime;
    QString m_socket;
    int m_sockets = 0;
};

QTEST_GUILESS_MAIN(IdleClockTest)
#include "tst_idle_clock.moc"
