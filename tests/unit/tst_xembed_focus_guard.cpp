// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/xembed_focus_guard.h"

#include <QTest>

using namespace ticora;

namespace {

// Checks that XEmbedFocusGuard's native event filter returns true only for an xcb client message
// whose type is the atom the guard was built with, whose format is 32-bit words and whose second
// word is the focus-in message, whatever the top bit of response_type. Each test builds a raw xcb
// event on the stack and hands it, with an event-type name, straight to nativeEventFilter.
constexpr xcb_atom_t xembed = 301;
constexpr xcb_atom_t otherAtom = 302;

// Zero-initialises the event, so the window and the remaining data words are zero; data32[0]
// carries the timestamp and data32[1] the XEmbed message number.
xcb_client_message_event_t clientMessage(xcb_atom_t type, uint8_t format, uint32_t message)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = format;
    event.type = type;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = message;
    return event;
}

} // namespace

class XEmbedFocusGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the tray's handing of its focus to the icon is held back; every other event, the
    // rest of XEmbed's among them, goes on to Qt.
    void holdsBackOnlyTheFocusComingToTheIcon_data()
    {
        QTest::addColumn<QByteArray>("eventType");
        QTest::addColumn<bool>("sent"); // as another client's SendEvent sets the top bit
        QTest::addColumn<xcb_atom_t>("type");
        QTest::addColumn<int>("format");
        QTest::addColumn<uint>("message");
        QTest::addColumn<bool>("heldBack");
        // The filter must check this type name before reading the bytes, as the
        // "windows_generic_MSG" row shows.
        const QByteArray x = "xcb_generic_event_t";
        QTest::newRow("focus in") << x << false << xembed << 32 << 4U << true;
        QTest::newRow("focus in, sent by the tray") << x << true << xembed << 32 << 4U << true;
        QTest::newRow("focus out") << x << true << xembed << 32 << 5U << false;
        QTest::newRow("embedded") << x << true << xembed << 32 << 0U << false;
        QTest::newRow("window activated") << x << true << xembed << 32 << 1U << false;
        QTest::newRow("another message type") << x << true << otherAtom << 32 << 4U << false;
        QTest::newRow("not in 32-bit words") << x << true << xembed << 8 << 4U << false;
        QTest::newRow("not an X event")
            << QByteArray("windows_generic_MSG") << true << xembed << 32 << 4U << false;
    }
    void holdsBackOnlyTheFocusComingToTheIcon()
    {
        QFETCH(QByteArray, eventType);
        QFETCH(bool, sent);
        QFETCH(xcb_atom_t, type);
        QFETCH(int, format);
        QFETCH(uint, message);
        QFETCH(bool, heldBack);
        XEmbedFocusGuard guard(xembed);
        xcb_client_message_event_t event = clientMessage(type, uint8_t(format), message);
        // For example, XCB_CLIENT_MESSAGE (33) becomes 161, so the guard has to mask the top bit
        // before comparing.
        if (sent)
            event.response_type |= 0x80;
        QCOMPARE(guard.nativeEventFilter(eventType, &event, nullptr), heldBack);
    }

    void holdsBackNothingOfOtherEvents()
    {
        XEmbedFocusGuard guard(xembed);
        // A key press goes through the same pointer, so the filter must reject it by its
        // response_type before reading it as a client message.
        xcb_key_press_event_t key{};
        key.response_type = XCB_KEY_PRESS;
        QVERIFY(!guard.nativeEventFilter("xcb_generic_event_t", &key, nullptr));
    }

    void holdsBackNothingWithoutTheAtom()
    {
        // Even a message whose type is also XCB_ATOM_NONE must pass, so a guard without the atom
        // holds nothing back.
        XEmbedFocusGuard guard(XCB_ATOM_NONE);
        xcb_client_message_event_t event = clientMessage(XCB_ATOM_NONE, 32, 4);
        QVERIFY(!guard.nativeEventFilter("xcb_generic_event_t", &event, nullptr));
    }
};

// No QApplication is needed, since the filter is called directly.
QTEST_APPLESS_MAIN(XEmbedFocusGuardTest)
#include "tst_xembed_focus_guard.moc"
