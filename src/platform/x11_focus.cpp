#include "x11_server_time.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace ticora {

namespace {

#if QT_CONFIG(xcb)
// The X server stamps the event that tells of a property change with its present time; Qt
// takes that time in as its own once it has handled the event. A property of no meaning,
// appended nothing, makes such an event.
class ServerTimeTaker final : public QObject, public QAbstractNativeEventFilter {
public:
    // Should the event never come, the window is shown all the same, this much later.
    static constexpr int patienceMs = 100;

    ServerTimeTaker(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t marker,
                    std::function<void()> then)
        : m_window(window)
        , m_marker(marker)
        , m_then(std::move(then))
    {
        qGuiApp->installNativeEventFilter(this);
        QTimer::singleShot(patienceMs, this, &ServerTimeTaker::done);
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, marker, XCB_ATOM_INTEGER,
                            32, 0, nullptr);
        xcb_flush(connection);
    }

    ~ServerTimeTaker() override { qGuiApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window == m_window && notify->atom == m_marker) {
            // Qt takes the time in only after this filter has seen the event.
            QMetaObject::invokeMethod(this, &ServerTimeTaker::done, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void done()
    {
        if (m_then)
            std::exchange(m_then, nullptr)();
        deleteLater();
    }

    xcb_window_t m_window;
    xcb_atom_t m_marker;
    std::function<void()> m_then;
};

xcb_atom_t markerAtom(xcb_connection_t *connection)
{
    static const xcb_atom_t atom = [connection] {
        constexpr char name[] = "_TICORA_SERVER_TIME";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, false, sizeof name - 1, name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    return atom;
}
#endif

} // namespace

void afterServerTimeTaken(QWidget &window, std::function<void()> then)
{
#if QT_CONFIG(xcb)
    // Other platforms may offer the interface too, with no X connection behind it.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && QGuiApplication::platformName() == u"xcb") {
        xcb_connection_t *connection = x11->connection();
        if (const xcb_atom_t marker = markerAtom(connection); marker != XCB_ATOM_NONE) {
            new ServerTimeTaker(connection, xcb_window_t(window.winId()), marker,
                                std::move(then));
            return;
        }
    }
#else
    Q_UNUSED(window);
#endif
    then();
}

} // namespace ticora
