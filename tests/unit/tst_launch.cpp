// SPDX-FileCopyrightText: 2026 Orvelle
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/launch.h"
#include "platform/desktop/startup_notification.h"

#include <QTest>

using namespace ticora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<quint32>)

class LaunchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a second start's launcher gave it, as the first reads it from Activate's platform
    // data: the id its sequence goes by and the time of the user's action in it.
    void readFromPlatformData_data()
    {
        QTest::addColumn<QVariantMap>("platformData");
        QTest::addColumn<QByteArray>("sequenceId");
        QTest::addColumn<std::optional<quint32>>("userTime");
        const auto data = [](std::initializer_list<std::pair<QString, QVariant>> entries) {
            QVariantMap map;
            for (const auto &[key, value] : entries)
                map.insert(key, value);
            return map;
        };
        QTest::newRow("none: Activate with no data")
            << QVariantMap() << QByteArray() << std::optional<quint32>();
        QTest::newRow("an X launcher's startup id")
            << data({{u"desktop-startup-id"_s, u"xfce4-panel-1234-host-ticora_TIME8761234"_s}})
            << QByteArray("xfce4-panel-1234-host-ticora_TIME8761234")
            << std::optional<quint32>(8761234);
        QTest::newRow("a Wayland launcher's token alone")
            << data({{u"activation-token"_s, u"kwin-42"_s}}) << QByteArray("kwin-42")
            << std::optional<quint32>();
        QTest::newRow("both: the startup id goes first") << data(
            {{u"desktop-startup-id"_s, u"menu_TIME99"_s}, {u"activation-token"_s, u"token-7"_s}})
                                                         << QByteArray("menu_TIME99")
                                                         << std::optional<quint32>(99);
        QTest::newRow("a time of 0 is no time")
            << data({{u"desktop-startup-id"_s, u"dock_TIME0"_s}}) << QByteArray("dock_TIME0")
            << std::optional<quint32>();
        QTest::newRow("a time past 32 bits is no time")
            << data({{u"desktop-startup-id"_s, u"dock_TIME99999999999"_s}})
            << QByteArray("dock_TIME99999999999") << std::optional<quint32>();
        QTest::newRow("_TIME not at the end is no time")
            << data({{u"desktop-startup-id"_s, u"odd_TIME12_more"_s}})
            << QByteArray("odd_TIME12_more") << std::optional<quint32>();
        QTest::newRow("a value that is not a string is no id")
            << data({{u"desktop-startup-id"_s, 1234}}) << QByteArray() << std::optional<quint32>();
    }
    void readFromPlatformData()
    {
        QFETCH(QVariantMap, platformData);
        QFETCH(QByteArray, sequenceId);
        QFETCH(std::optional<quint32>, userTime);
        const Launch launch = Launch::fromPlatformData(platformData);
        QCOMPARE(launch.sequenceId(), sequenceId);
        QCOMPARE(launch.userTime(), userTime);
    }

    // What a second start sends is what the first reads.
    void passesThroughPlatformData()
    {
        for (const Launch &launch : {Launch(), Launch("menu_TIME5", {}), Launch({}, "token"),
                                     Launch("menu_TIME5", "token")})
            QCOMPARE(Launch::fromPlatformData(launch.platformData()), launch);
        QVERIFY(Launch().platformData().isEmpty());
    }

    // The launch is read from the environment before Qt takes the startup id; the token is
    // taken out, so that nothing the program starts later ends a launch not its own.
    void takenFromTheEnvironment()
    {
        qputenv("DESKTOP_STARTUP_ID", "runner_TIME77");
        qputenv("XDG_ACTIVATION_TOKEN", "token-3");
        QCOMPARE(Launch::takeFromEnvironment(), Launch("runner_TIME77", "token-3"));
        QCOMPARE(qgetenv("DESKTOP_STARTUP_ID"), QByteArray("runner_TIME77"));
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
        qunsetenv("DESKTOP_STARTUP_ID");
        QCOMPARE(Launch::takeFromEnvironment(), Launch());
    }

    // The message that ends a sequence, its id quoted where the protocol asks.
    void endsTheSequenceByItsId_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QByteArray("menu-1_TIME5")
                               << QByteArray("remove: ID=menu-1_TIME5");
        QTest::newRow("a space") << QByteArray("a b") << QByteArray("remove: ID=\"a b\"");
        QTest::newRow("a quote and a backslash")
            << QByteArray("a\"b\\c") << QByteArray("remove: ID=\"a\\\"b\\\\c\"");
    }
    void endsTheSequenceByItsId()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, message);
        QCOMPARE(startupRemoveMessage(id), message);
    }
};

QTEST_APPLESS_MAIN(LaunchTest)
#include "tst_launch.moc"
