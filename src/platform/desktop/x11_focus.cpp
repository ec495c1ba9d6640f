// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x11_focus.h"

#include "platform/desktop/x11_connection.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ticora {

namespace {

#if QT_CONFIG(xcb)
// The X server stamps the event that tells of a property change with its present time; Qt
// takes that time in as its own once it has handled the event. A property of no meaning,
// appended nothing, makes such an event.
class ServerTimeTaker final : public QObject, public QAbstractNativeEventFilter {
public:
    // Should the event never come, then() runs all the same, this much later.
    static constexpr int patienceMs = 100;

    ServerTimeTaker(QWidget &window, xcb_connection_t *connection, xcb_atom_t marker,
                    std::function<void(quint32)> then)
        : QObject(&window)
        , m_window(xcb_window_t(window.winId()))
        , m_marker(marker)
        , m_then(std::move(then))
    {
        for (QTimer *timer : {&m_taken, &m_patience}) {
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, this, &ServerTimeTaker::done);
        }
        m_patience.start(patienceMs);
        qGuiApp->installNativeEventFilter(this);
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, m_window, marker, XCB_ATOM_INTEGER,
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
            m_time = notify->time;
            // Qt takes the time in only after this filter has seen the event.
            m_taken.start(0);
        }
        return false;
    }

private:
    void done()
    {
        if (m_then)
            std::exchange(m_then, nullptr)(m_time);
        deleteLater();
    }

    xcb_window_t m_window;
    xcb_atom_t m_marker;
    std::function<void(quint32)> m_then;
    quint32 m_time = XCB_CURRENT_TIME;
    QTimer m_taken;
    QTimer m_patience;
};

// The windows a property of the root window lists, in its order.
std::vector<xcb_window_t> rootWindows(xcb_connection_t *connection, xcb_atom_t property)
{
    constexpr uint32_t mostWindows = 4096;
    const XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, false, rootWindow(connection), property,
                                                XCB_ATOM_WINDOW, 0, mostWindows),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto *first = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    return {first, first + xcb_get_property_value_length(reply.get()) / sizeof(xcb_window_t)};
}

// Gives the window the user time of the request: a window shown without the focus carries 0,
// which KWin takes for a window that never wants it, whatever the request's own time.
void stampUserTime(xcb_connection_t *connection, xcb_window_t window, quint32 serverTime)
{
    static const xcb_atom_t userTime = internAtom(connection, "_NET_WM_USER_TIME");
    static const xcb_atom_t userTimeWindow = internAtom(connection, "_NET_WM_USER_TIME_WINDOW");
    if (serverTime == XCB_CURRENT_TIME)
        return;
    const XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, false, window, userTimeWindow, XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    xcb_window_t holder = window;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
        holder = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, holder, userTime, XCB_ATOM_CARDINAL, 32,
                        1, &serverTime);
}
#endif

} // namespace

void afterServerTimeTaken(QWidget &window, std::function<void(quint32)> then)
{
#if QT_CONFIG(xcb)
    if (xcb_connection_t *connection = qtX11Connection()) {
        static const xcb_atom_t marker = internAtom(connection, "_TICORA_SERVER_TIME");
        if (marker != XCB_ATOM_NONE) {
            new ServerTimeTaker(window, connection, marker, std::move(then));
            return;
        }
    }
#else
    Q_UNUSED(window);
#endif
    then(0);
}

void askForFocus(QWidget &window, quint32 serverTime)
{
#if QT_CONFIG(xcb)
    // As Qt asks, but with the time given rather than Qt's, and whether or not Qt has yet
    // heard that the window is mapped.
    if (xcb_connection_t *connection = qtX11Connection()) {
        stampUserTime(connection, xcb_window_t(window.winId()), serverTime);
        static const xcb_atom_t activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
        constexpr uint32_t fromApplication = 1;
        askWindowManager(connection, xcb_window_t(window.winId()), activeWindow,
                         {fromApplication, serverTime});
        return;
    }
#else
    Q_UNUSED(serverTime);
#endif
    window.activateWindow();
}

void demandAttention(QWidget &window)
{
#if QT_CONFIG(xcb)
    // Qt's alert() sends nothing for a window that Qt counts as active, as it may one shown
    // without the keyboard.
    if (xcb_connection_t *connection = qtX11Connection()) {
        static const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
        static const xcb_atom_t attention
            = internAtom(connection, "_NET_WM_STATE_DEMANDS_ATTENTION");
        constexpr uint32_t add = 1;
        constexpr uint32_t fromApplication = 1;
        askWindowManager(connection, xcb_window_t(window.winId()), state,
                         {add, attention, 0, fromApplication});
        return;
    }
#endif
    QApplication::alert(&window);
}

void takeKeyboardFocus(QWidget &window, quint32 serverTime)
{
#if QT_CONFIG(xcb)
    if (xcb_connection_t *connection = qtX11Connection()) {
        if (!window.isVisible())
            return;
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window.winId()),
                            serverTime);
        xcb_flush(connection);
        return;
    }
#else
    Q_UNUSED(serverTime);
#endif
    window.activateWindow();
}

bool hasKeyboardFocus(QWidget &window)
{
#if QT_CONFIG(xcb)
    // Qt may count a window as active that the window manager has not given the focus.
    if (xcb_connection_t *connection = qtX11Connection()) {
        const XReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr),
            &std::free);
        return focus && focus->focus == xcb_window_t(window.winId());
    }
#endif
    return window.isActiveWindow();
}

bool isBeneathTheActiveWindow(QWidget &window)
{
#if QT_CONFIG(xcb)
    if (xcb_connection_t *connection = qtX11Connection()) {
        static const xcb_atom_t active = internAtom(connection, "_NET_ACTIVE_WINDOW");
        static const xcb_atom_t stacking = internAtom(connection, "_NET_CLIENT_LIST_STACKING");
        const std::vector<xcb_window_t> focused = rootWindows(connection, active);
        // From the bottom up.
        const std::vector<xcb_window_t> stacked = rootWindows(connection, stacking);
        if (focused.empty())
            return false;
        const auto self = std::find(stacked.begin(), stacked.end(), xcb_window_t(window.winId()));
        const auto other = std::find(stacked.begin(), stacked.end(), focused.front());
        return self != stacked.end() && other != stacked.end() && other > self;
    }
#else
    Q_UNUSED(window);
#endif
    return false;
}

} // namespace ticora
